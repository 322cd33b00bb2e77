// The system clipboard behind a small interface, so that tests can read it and make it fail. Each call
// is one attempt; clearClipboard and setClipboardText repeat a failing attempt, up to 1000 in all, and
// never report a failure.
#pragma once

#include <QString>

namespace lexomira {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // One attempt each; false when the clipboard refused it.
    virtual bool tryClear() = 0;
    virtual bool trySetText(const QString& text) = 0;
};

inline constexpr int kClipboardAttempts = 1000;

void clearClipboard(Clipboard& clipboard);
// True when the text was placed.
bool setClipboardText(Clipboard& clipboard, const QString& text);

} // namespace lexomira
