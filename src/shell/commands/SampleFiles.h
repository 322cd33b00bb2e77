// The sample documents beside the program: their list, recorded once in the settings in a scrambled
// form, and loaded into the document list by the sample command. No widgets: tests run it without a window.
#pragma once

#include <QString>
#include <QStringList>

namespace lexomira {

class DocumentListModel;
class Prompter;
class SettingsStore;
class UrlOpener;

// The settings key of the recorded list and the key of its scramble.
inline constexpr char kSnapshotKey[] = "Snapshot";
inline constexpr char kSnapshotScrambleKey[] = "tarnwick";

// Adds the code of each key character (cycling through the key) to each character code of text, on the
// codes 1 to 255, wrapping by 255: 200 under 100 gives 45. Characters outside 1 to 255 stay as they are,
// so every text (paths with any character, including surrogate pairs) comes back unchanged from
// unscrambleText. The key position moves on with every character.
QString scrambleText(const QString& text, const QString& key);
QString unscrambleText(const QString& text, const QString& key);

// The sample folder: the program folder followed by "/Samples".
QString sampleFolder(const QString& programFolder);

// The full paths of the files directly in the sample folder, in listing order. Names holding "|", which
// separates the recorded paths, are left out.
QStringList sampleFilePaths(const QString& programFolder);

// Writes "Snapshot": the sample paths joined with "|", scrambled. An empty folder stores the empty text,
// so the list is recorded again at the next start.
void recordSampleFiles(SettingsStore& settings, const QString& programFolder);

// Appends to the list each recorded sample path that exists and is not listed yet (exact comparison), in
// recorded order. When no recorded path exists (nothing recorded, or the program folder has moved) but
// the sample folder has files, the list is recorded again from the folder and those files are taken.
// Returns the paths appended.
QStringList addSampleFiles(DocumentListModel& list, SettingsStore& settings, const QString& programFolder);

// The question asked after the samples were added.
QString sampleFolderQuestion();

// The sample command's loading: addSampleFiles, then the question (caption: the short title); on Yes
// the sample folder is handed to the desktop's URL opener.
void addSampleFiles(DocumentListModel& list, SettingsStore& settings, const QString& programFolder,
    Prompter& prompter, UrlOpener* opener, const QString& shortTitle);

} // namespace lexomira
