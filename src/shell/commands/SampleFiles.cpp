/*
 * Keeps the list of sample documents in the settings under a reversible character scramble and
 * loads it into the document list. recordSampleFiles writes the folder's file paths joined by "|".
 * addSampleFiles reads them back through recordedPaths, records them again from the folder when
 * none of them exists any more, and appends the usable ones that are not yet listed.
 */
#include "shell/commands/SampleFiles.h"

#include "filelist/DocumentListModel.h"
#include "filelist/FolderScan.h"
#include "shell/commands/Prompter.h"
#include "shell/commands/SettingsStore.h"
#include "shell/commands/ShellRules.h"
#include "shell/commands/UrlOpener.h"

#include <QDir>
#include <QUrl>

#include <algorithm>

namespace lexomira {
namespace {

// The scramble is defined on the single-byte codes 1 to 255 only.
bool isScrambled(char16_t code)
{
    return code >= 1 && code <= 255;
}

template <class Shift> QString transform(const QString& text, const QString& key, Shift shift)
{
    if (key.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    // The key position moves on for every character, scrambled or not, so scrambling and
    // unscrambling stay aligned over the same text.
    qsizetype j = 0;
    for (const QChar c : text) {
        const int k = key[j].unicode();
        j = (j + 1) % key.size();
        // Both directions keep codes 1 to 255 inside that range, so the same characters are
        // shifted on the way back and all others pass through.
        result.append(isScrambled(c.unicode()) ? QChar(char16_t(shift(c.unicode(), k))) : c);
    }
    return result;
}

QStringList recordedPaths(const SettingsStore& settings)
{
    const QString stored = settings.read(QLatin1String(kSnapshotKey));
    // Without this, splitting the empty text would give one empty path rather than none.
    if (stored.isEmpty())
        return {};
    return unscrambleText(stored, QLatin1String(kSnapshotScrambleKey)).split(u'|');
}

// A recorded path is taken when it still names something; only absolute paths, as recorded, so that a
// hand-edited value never resolves against the working folder.
bool isUsable(const QString& path)
{
    return QDir::isAbsolutePath(path) && pathExists(path);
}

} // namespace

QString scrambleText(const QString& text, const QString& key)
{
    return transform(text, key, [](int c, int k) {
        const int n = c + k;
        // Wraps by 255 rather than 256, which keeps 0 out of the range: 200 under key code 100 is
        // 300, stored as 45.
        return n > 255 ? n - 255 : n;
    });
}

QString unscrambleText(const QString& text, const QString& key)
{
    return transform(text, key, [](int d, int k) {
        const int n = d - k;
        // Undoes the wrap: 45 under 100 is -55, which becomes 200 again.
        return n < 1 ? n + 255 : n;
    });
}

QString sampleFolder(const QString& programFolder)
{
    return programFolder + QStringLiteral("/Samples");
}

QStringList sampleFilePaths(const QString& programFolder)
{
    const QString folder = sampleFolder(programFolder);
    QStringList paths;
    for (const QString& name : listFilesInFolder(folder, QStringLiteral("*.*"))) {
        // "|" separates the recorded paths, so a name holding it could not come back whole.
        if (!name.contains(u'|'))
            paths.append(folder + u'/' + name);
    }
    return paths;
}

void recordSampleFiles(SettingsStore& settings, const QString& programFolder)
{
    const QString joined = sampleFilePaths(programFolder).join(u'|');
    settings.write(QLatin1String(kSnapshotKey), scrambleText(joined, QLatin1String(kSnapshotScrambleKey)));
}

QStringList addSampleFiles(DocumentListModel& list, SettingsStore& settings, const QString& programFolder)
{
    QStringList candidates = recordedPaths(settings);
    // Recording again only when no recorded path is usable keeps a recording in which some files
    // are gone. An empty sample folder leaves the old recording in place.
    if (std::none_of(candidates.cbegin(), candidates.cend(), isUsable)
        && !sampleFilePaths(programFolder).isEmpty()) {
        recordSampleFiles(settings, programFolder);
        candidates = recordedPaths(settings);
    }
    QStringList added;
    for (const QString& path : candidates) {
        if (isUsable(path) && !listContains(list.paths(), path)) {
            list.add(path);
            added.append(path);
        }
    }
    return added;
}

QString sampleFolderQuestion()
{
    return QStringLiteral("Would you like this software to open the folder where these sample files are "
                          "stored (so that you can view them before working with them)?");
}

void addSampleFiles(DocumentListModel& list, SettingsStore& settings, const QString& programFolder,
    Prompter& prompter, UrlOpener* opener, const QString& shortTitle)
{
    addSampleFiles(list, settings, programFolder);
    // The question is asked even when nothing was added. Without an opener a Yes does nothing. The
    // trailing "/" hands over the folder itself.
    if (prompter.askYesNo(shortTitle, sampleFolderQuestion()) && opener)
        opener->openUrl(QUrl::fromLocalFile(sampleFolder(programFolder) + u'/'));
}

} // namespace lexomira
