// The folder scan: every Word document in a folder and all folders beneath it, breadth first.
// Core code (Qt Core only), used by the folder command, folder drops and lexomira-count.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace lexomira {

// The extension part of the folder command's file pattern, and the pattern itself.
inline constexpr char16_t kWordExtensionPart[] = u"doc*";
inline constexpr char16_t kWordFilePattern[] = u"*.doc*";

struct FolderScan {
    QStringList documents; // full paths, '/' separated, breadth-first folder order, names in byte order
    QStringList problems; // "<path>: cannot be read: <reason>", one per folder or file left out
    // The part of problems about folders that were entered but whose files could then not be listed
    // (the folder vanished or changed its permissions during the scan): "<folder>: <reason>".
    QStringList listingFailures;
};

// Called once for each folder the scan enters, before its subfolders are listed.
using FolderScanProgress = std::function<void(const QString& folder)>;

// Which files a scan takes: the folder command's "*.doc*", or every name the built-in readers are
// made for (".doc*", ".rtf", ".odt", ".ott", ".fodt"), which lexomira-count lists.
enum class FolderScanNames { WordFiles, AllDocuments };

// True when the name's extension (after the last dot) is one the readers are made for, ignoring case.
bool isReadableDocumentName(const QString& name);

struct FolderScanOptions {
    QString pattern = QString::fromUtf16(kWordFilePattern); // which file names; "*.*" takes every file
    bool readableDocumentsOnly = false; // also only the names isReadableDocumentName takes
    FolderScanProgress progress;
    // Looked at once per folder: when set, the scan stops and returns what it found so far.
    const std::atomic<bool>* cancelled = nullptr;
};

// The listing: the folder and all folders beneath it (symbolic links followed, each real folder once,
// trash folders left out), and in each the files matching the pattern, leaving out Word owner files
// ("~$...") and other names starting with "~", LibreOffice lock files (".~lock.NAME#") and names the file
// system cannot give back unchanged. Unreadable folders are left out and named in problems; the scan goes
// on. No file is opened.
FolderScan scanFolder(const QString& folder, const FolderScanOptions& options);

// scanFolder with the pattern "*.doc*" (WordFiles), or with every name the readers are made for
// (AllDocuments, the listing of lexomira-count).
FolderScan listWordDocuments(const QString& folder, const FolderScanProgress& progress = {},
    FolderScanNames names = FolderScanNames::WordFiles);

// Appends to folders (each entry ending with '/') all their subfolders at every depth when recursive is
// set, level after level; entries that cannot be read are removed. Each real folder appears once.
void listSubfolders(QStringList& folders, bool recursive);

// The names of the files in folder matching pattern ("*.*" every file; "*.ext*" the names whose extension,
// the part after the last dot, matches "ext*"; otherwise the whole name), ignoring case, in byte order of
// the names. Only regular files (or symbolic links to them) with safe names: no folders, other kinds
// of file or dangling links.
QStringList listFilesInFolder(const QString& folder, const QString& pattern);

// True when path names a folder (symbolic links followed).
bool isDirectory(const QString& path);

// A trash folder of the desktop or of a Windows drive, which the scan leaves out with everything beneath
// it: ".Trash" and ".Trash-UID" (a drive's trash), "Trash" in ~/.local/share or $XDG_DATA_HOME (the home
// trash), "$RECYCLE.BIN", "RECYCLER" and "System Volume Information" (any case). parent ends with '/'.
bool isTrashFolder(const QByteArray& parent, const QByteArray& name);

// Names that are never documents, only companions of one: Word's owner files ("~$..." and every name
// starting with "~"), LibreOffice lock files (".~lock.NAME#") and the AppleDouble files that macOS writes
// beside each file on other file systems ("._NAME", the file's attributes, not its text).
bool isNeverADocument(const QString& name);

// Replaces doubled separators by single ones in one pass ("a//b" -> "a/b", "a///b" -> "a//b").
// With '\' as separator a leading run becomes exactly two (a network path); with '/' it is treated like
// any other run, so "/home" stays as it is.
QString collapseBackslashes(const QString& path);

} // namespace lexomira
