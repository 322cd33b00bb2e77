#include "filelist/AddFiles.h"

#include "filelist/FolderScan.h"

#include <QDir>
#include <QFileInfo>

namespace lexomira {

qsizetype selectionBufferLength(const QStringList& chosen)
{
    if (chosen.isEmpty())
        return 0;
    if (chosen.size() == 1)
        return chosen.front().size() + 1;
    qsizetype length = QFileInfo(chosen.front()).path().size() + 1;
    for (const QString& path : chosen)
        length += QFileInfo(path).fileName().size() + 1;
    return length + 1;
}

QStringList pathsToAdd(const QStringList& chosen)
{
    if (chosen.size() == 1)
        return chosen;
    QStringList paths;
    paths.reserve(chosen.size());
    for (const QString& path : chosen) {
        const QFileInfo file(path);
        paths.append(QDir::toNativeSeparators(collapseBackslashes(file.path() + u'/' + file.fileName())));
    }
    return paths;
}

} // namespace lexomira
