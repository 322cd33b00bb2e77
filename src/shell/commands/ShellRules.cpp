/*
 * Cuts titles to the message-box length and tests whether a path names something on disk.
 */
#include "shell/commands/ShellRules.h"

#include <QFileInfo>

namespace lexomira {

QString shortTitleOf(const QString& title)
{
    QString t = title;
    // Because this is a do-while loop, one word is cut even from a title that is already short
    // enough: "A B" gives "A".
    do {
        const qsizetype blank = t.lastIndexOf(u' ');
        if (blank < 0)
            break;
        t.truncate(blank);
    } while (t.size() > 40);
    return t;
}

bool pathExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.lastModified().isValid();
}

} // namespace lexomira
