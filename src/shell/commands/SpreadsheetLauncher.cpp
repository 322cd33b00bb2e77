/*
 * Decides whether a spreadsheet application is registered for the workbook MIME type by reading
 * the MIME caches and desktop entries in the application folders. It opens a workbook through the
 * URL opener.
 */
#include "shell/commands/SpreadsheetLauncher.h"

#include "shell/commands/UrlOpener.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

namespace lexomira {
namespace {

// True when a line "key=..." of the file lists mimeType among its ';'-separated values.
bool listsMimeType(const QString& filePath, const QString& key, const QString& mimeType)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QByteArray prefix = key.toUtf8() + '=';
    const QByteArray wanted = mimeType.toUtf8();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(64 * 1024).trimmed();
        if (!line.startsWith(prefix))
            continue;
        // Values are trimmed one by one, so "a; b;" matches "b", and the empty piece after a
        // trailing ";" never matches.
        for (const QByteArray& value : line.mid(prefix.size()).split(';')) {
            if (value.trimmed() == wanted)
                return true;
        }
    }
    return false;
}

} // namespace

bool DesktopSpreadsheetLauncher::isRegistered(const QString& mimeType, const QStringList& applicationFolders)
{
    for (const QString& folder : applicationFolders) {
        // The cache that update-desktop-database keeps: "type=app.desktop;other.desktop;".
        QFile cache(folder + QStringLiteral("/mimeinfo.cache"));
        if (cache.open(QIODevice::ReadOnly | QIODevice::Text)) {
            // The "=" in the prefix keeps a type from matching a longer type that begins with it.
            const QByteArray prefix = mimeType.toUtf8() + '=';
            while (!cache.atEnd()) {
                const QByteArray line = cache.readLine(64 * 1024).trimmed();
                // A line of "type=" with nothing after it names no application and does not count.
                if (line.startsWith(prefix) && line.size() > prefix.size())
                    return true;
            }
        }
        // Desktop entries not (yet) in the cache, such as a user's own.
        QDirIterator entries(
            folder, { QStringLiteral("*.desktop") }, QDir::Files, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            if (listsMimeType(entries.next(), QStringLiteral("MimeType"), mimeType))
                return true;
        }
    }
    return false;
}

bool DesktopSpreadsheetLauncher::hasSpreadsheetApplication()
{
    return isRegistered(QString::fromLatin1(kWorkbookMimeType),
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
}

bool DesktopSpreadsheetLauncher::openWorkbook(const QString& path)
{
    return m_opener.openUrl(QUrl::fromLocalFile(path));
}

} // namespace lexomira
