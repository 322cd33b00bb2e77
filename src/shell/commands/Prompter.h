// Message boxes behind a small interface, so that tests can read and answer every question.
#pragma once

#include <QString>

namespace lexomira {

class Prompter {
public:
    enum class Icon { None, Warning };

    virtual ~Prompter() = default;
    // A box with an OK button; returns when it is closed.
    virtual void showMessage(const QString& caption, const QString& text, Icon icon = Icon::None) = 0;
    // A box with Yes and No buttons, no icon; true for Yes.
    virtual bool askYesNo(const QString& caption, const QString& text) = 0;
};

} // namespace lexomira
