/*
 * Turns a drop's URL list into local paths, checking the raw bytes of each URL so that a name
 * which is not valid UTF-8 is refused rather than turned into text that names another file.
 */
#include "filelist/DroppedPaths.h"

#include "filelist/FileNames.h"

#include <QMimeData>
#include <QUrl>

namespace lexomira {

QStringList droppedLocalPaths(const QMimeData* data, QStringList* refused)
{
    if (!data || !data->hasUrls())
        return {};
    QStringList paths;
    QStringList invalid;
    for (const QUrl& url : data->urls()) {
        const QString path = url.isLocalFile() && url.host().isEmpty() ? url.toLocalFile() : QString();
        if (path.isEmpty())
            return {};
        const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // Decoding and then re-encoding gives back the same bytes only when they were valid UTF-8.
        if (QString::fromUtf8(bytes).toUtf8() == bytes)
            paths.append(path);
        else
            invalid.append(describeBytes(bytes) + QStringLiteral(": the name is not valid UTF-8"));
    }
    if (refused)
        *refused = invalid;
    return paths;
}

} // namespace lexomira
