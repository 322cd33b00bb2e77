#pragma once

#include "shell/commands/Clipboard.h"

namespace lexomira {

// The desktop's clipboard, as UTF-8 plain text.
class SystemClipboard : public Clipboard {
public:
    bool tryClear() override;
    bool trySetText(const QString& text) override;
};

} // namespace lexomira
