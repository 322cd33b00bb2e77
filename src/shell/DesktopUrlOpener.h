#pragma once

#include "shell/commands/UrlOpener.h"

namespace lexomira {

// The desktop's URL opener (QDesktopServices).
class DesktopUrlOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
};

} // namespace lexomira
