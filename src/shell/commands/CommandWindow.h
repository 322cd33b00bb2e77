// What the commands need of the window they run in: the short title of their message boxes and the busy
// pointer. The window fills it; tests record what the commands did with it.
#pragma once

#include <QString>

#include <functional>

namespace lexomira {

struct CommandWindow {
    std::function<QString()> shortTitle;
    // A long command begins: the busy pointer shows until the matching endBusy (they are counted).
    std::function<void()> beginBusy;
    std::function<void()> endBusy;
    // True while a long command runs: the document list is then neither cleared nor shortened, and no row
    // is removed from the results list.
    std::function<bool()> isBusy;
};

} // namespace lexomira
