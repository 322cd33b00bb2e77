/*
 * Passes the URL to the desktop's default handler and reports whether it was accepted.
 */
#include "shell/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace lexomira {

bool DesktopUrlOpener::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace lexomira
