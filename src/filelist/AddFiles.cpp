/*
 * Backs the add-files command: it builds the open dialog's filter string, measures how much of the
 * dialog's file-name buffer a selection fills, and turns the chosen files into the paths to
 * append.
 */
#include "filelist/AddFiles.h"

#include "documents/DocumentNames.h"
#include "filelist/FolderScan.h"

#include <QDir>
#include <QFileInfo>

namespace lexomira {

QString addFilesFilter()
{
    QString word = QStringLiteral("*.");
    word.append(QStringView(documents::kWordExtensionStart)).append(u'*');
    QString all = word;
    for (const std::u16string_view other : documents::kOtherDocumentExtensions)
        all.append(QStringLiteral(" *.")).append(QStringView(other));
    // Each filter is "Label (patterns)" with ";;" between filters; the second filter holds the
    // Word pattern and then every other extension, separated by spaces.
    return QStringLiteral("Word Files (") + word + QStringLiteral(");;All Documents (") + all
        + QStringLiteral(");;All Files (*)");
}

qsizetype selectionBufferLength(const QStringList& chosen)
{
    if (chosen.isEmpty())
        return 0;
    if (chosen.size() == 1)
        return chosen.front().size() + 1;
    // Folder of the first file and a terminator, then each name and a terminator, then the final
    // one: "C:/d/a.docx" and "C:/d/bb.docx" give 5 + 7 + 8 + 1 = 21.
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
        // Rebuilt from folder and name and then collapsed, so doubled separators vanish before the
        // conversion to native separators.
        paths.append(QDir::toNativeSeparators(collapseBackslashes(file.path() + u'/' + file.fileName())));
    }
    return paths;
}

} // namespace lexomira
