// Opening a folder, a web address or a file with the desktop's default application, behind a small
// interface so that tests can record what would have been opened. Never a shell command line.
#pragma once

#include <QUrl>

namespace lexomira {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands the address to the desktop; false when no application took it.
    virtual bool openUrl(const QUrl& url) = 0;
};

} // namespace lexomira
