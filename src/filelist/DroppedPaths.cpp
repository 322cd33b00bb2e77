#include "filelist/DroppedPaths.h"

#include <QMimeData>
#include <QUrl>

namespace lexomira {

QStringList droppedLocalPaths(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        const QString path = url.isLocalFile() && url.host().isEmpty() ? url.toLocalFile() : QString();
        if (path.isEmpty())
            return {};
        paths.append(path);
    }
    return paths;
}

} // namespace lexomira
