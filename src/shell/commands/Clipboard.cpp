#include "shell/commands/Clipboard.h"

namespace lexomira {
namespace {

template <class Attempt> bool repeatUntilDone(Attempt&& attempt)
{
    for (int i = 0; i < kClipboardAttempts; ++i) {
        try {
            if (attempt())
                return true;
        } catch (...) {
            // A failing attempt is tried again; failures are never reported.
        }
    }
    return false;
}

} // namespace

void clearClipboard(Clipboard& clipboard)
{
    repeatUntilDone([&] { return clipboard.tryClear(); });
}

bool setClipboardText(Clipboard& clipboard, const QString& text)
{
    return repeatUntilDone([&] { return clipboard.trySetText(text); });
}

} // namespace lexomira
