/*
 * Scans a folder tree breadth first with POSIX calls, then lists the matching files of each folder
 * found. FolderCollector takes the start folders and walks them level by level: each folder is
 * read once with readFolder, and its subfolders become the next level. A set of (device, inode)
 * pairs, shared across all levels, lets each real folder in only once, however many links reach
 * it. listFiles then reads each kept folder again and filters its regular files through
 * WildcardPattern and the name checks. Problems are collected as text while the scan goes on, and
 * a cancellation flag is checked once per folder.
 */
#include "filelist/FolderScan.h"

#include "documents/DocumentNames.h"
#include "filelist/FileNames.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lexomira {

namespace {

// One entry of a folder, examined through the open folder so that neither the full path's length nor
// a concurrent rename of the folder matters.
struct FolderEntry {
    QByteArray name;
    bool isDirectory = false;
    bool isFile = false; // a regular file
    bool isLink = false;
    // These are filled only when fstatat followed the entry; a regular file reported by d_type
    // keeps 0.
    dev_t device = 0;
    ino_t inode = 0;
    int error = 0; // errno of a failed look at the entry; 0 when it was seen
};

struct FolderListing {
    std::vector<FolderEntry> entries; // in byte order of the names
    int error = 0; // errno when the folder could not be listed (in full)
};

bool byteOrder(const QByteArray& a, const QByteArray& b)
{
    // std::char_traits<char> compares as unsigned char, so names sort by raw byte value whatever
    // the sign of char.
    return std::string_view(a.constData(), size_t(a.size()))
        < std::string_view(b.constData(), size_t(b.size()));
}

bool isVanishedEntry(int error)
{
    // A dangling link, a link loop or an entry removed while the folder is read: nothing to list.
    return error == ENOENT || error == ELOOP || error == ENOTDIR;
}

FolderListing readFolder(const QByteArray& path)
{
    FolderListing listing;
    DIR* dir = opendir(path.constData());
    if (!dir) {
        listing.error = errno;
        return listing;
    }
    const int fd = dirfd(dir);
    // A folder that may be listed but not searched: none of its entries can be reached.
    if (faccessat(fd, ".", X_OK, AT_EACCESS) != 0 && errno == EACCES) {
        listing.error = EACCES;
        closedir(dir);
        return listing;
    }
    for (;;) {
        // readdir returns null both at the end and on failure. Only errno tells the two apart, so
        // it is cleared before each call.
        errno = 0;
        const dirent* item = readdir(dir);
        if (!item) {
            listing.error = errno;
            break;
        }
        const std::string_view name(item->d_name);
        if (name == "." || name == "..")
            continue;
        FolderEntry entry;
        entry.name = QByteArray(name.data(), qsizetype(name.size()));
        struct stat info { };
        if (item->d_type == DT_LNK) {
            entry.isLink = true;
        } else if (item->d_type == DT_UNKNOWN && fstatat(fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.isLink = S_ISLNK(info.st_mode);
        }
        if (item->d_type == DT_REG) {
            // A file's identity is never needed, so the common case costs no system call.
            entry.isFile = true;
        } else if (item->d_type != DT_DIR && item->d_type != DT_LNK && item->d_type != DT_UNKNOWN) {
            // A pipe, socket or device: neither file nor folder.
        } else if (fstatat(fd, item->d_name, &info, 0) == 0) {
            entry.isDirectory = S_ISDIR(info.st_mode);
            entry.isFile = S_ISREG(info.st_mode);
            entry.device = info.st_dev;
            entry.inode = info.st_ino;
        } else {
            entry.error = errno;
        }
        listing.entries.push_back(std::move(entry));
    }
    closedir(dir);
    // readdir gives no order, so the entries are sorted afterwards.
    std::sort(listing.entries.begin(), listing.entries.end(),
        [](const FolderEntry& a, const FolderEntry& b) { return byteOrder(a.name, b.name); });
    return listing;
}

QString reasonText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

QString longPathReason()
{
    // One byte of PATH_MAX is kept for the terminating NUL.
    return QStringLiteral("the path is longer than %1 bytes").arg(PATH_MAX - 1);
}

QString withoutTrailingSeparator(const QString& folder)
{
    return folder.endsWith(u'/') && folder.size() > 1 ? folder.chopped(1) : folder;
}

// One level of the folder list: a folder's path (ending with '/') and its bytes for the system calls.
struct Folder {
    QString path;
    QByteArray bytes;
    // This is set when the folder itself could not be read or the scan was cancelled before
    // reaching it; collect leaves such folders out of its result.
    bool dropped = false;
};

class FolderCollector {
public:
    FolderCollector(QStringList* problems, const FolderScanProgress* progress,
        const std::atomic<bool>* cancelled = nullptr)
        : m_problems(problems)
        , m_progress(progress)
        , m_cancelled(cancelled)
    {
    }

    void collect(QStringList& folders, bool recursive)
    {
        // all holds every level in turn, and [levelBegin, levelEnd) is the level being read.
        // Starting from "/a/" with subfolders b and c, level one is [0,1) and yields all[1,3),
        // which the next pass reads. Without recursive, only that first pass runs.
        std::vector<Folder> all = claimStartFolders(folders);
        size_t levelBegin = 0;
        size_t levelEnd = all.size();
        while (levelBegin < levelEnd) {
            std::vector<Folder> next = listSubfolders(all, levelBegin, levelEnd);
            levelBegin = levelEnd;
            for (Folder& folder : next)
                all.push_back(std::move(folder));
            levelEnd = all.size();
            if (!recursive)
                break;
        }
        folders.clear();
        // The start folders and everything found are written back into folders in level order,
        // without the dropped ones.
        for (const Folder& folder : all) {
            if (!folder.dropped)
                folders.append(folder.path);
        }
    }

private:
    struct Candidate {
        Folder folder;
        bool isLink;
        std::pair<dev_t, ino_t> key;
        bool claimed = false;
    };

    void note(const QString& path, const QString& reason)
    {
        if (m_problems)
            m_problems->append(path + QStringLiteral(": cannot be read: ") + reason);
    }

    std::vector<Folder> claimStartFolders(const QStringList& folders)
    {
        std::vector<Folder> start;
        for (const QString& path : folders) {
            Folder folder { path, QFile::encodeName(path) };
            struct stat info { };
            if (folder.bytes.isEmpty()) {
                note(path, QStringLiteral("the path is empty"));
            } else if (folder.bytes.size() >= PATH_MAX) {
                note(withoutTrailingSeparator(path), longPathReason());
            } else if (stat(folder.bytes.constData(), &info) != 0) {
                note(withoutTrailingSeparator(path), reasonText(errno));
            } else if (!S_ISDIR(info.st_mode)) {
                note(withoutTrailingSeparator(path), reasonText(ENOTDIR));
            } else if (m_seen.insert({ info.st_dev, info.st_ino }).second) {
                start.push_back(std::move(folder));
            }
        }
        return start;
    }

    // Lists the subfolders of all[begin, end), in that order and by name within each, leaving out the
    // real folders already met. Links lose to real folders of the same level, so a link to a sibling
    // leaves the sibling under its own name.
    std::vector<Folder> listSubfolders(std::vector<Folder>& all, size_t begin, size_t end)
    {
        std::vector<Candidate> candidates;
        for (size_t i = begin; i < end; ++i)
            addSubfolders(all[i], candidates);
        // Real folders claim their identities in a first pass and links in a second. So with a
        // real "b" and a link "a" to it, "b" is listed and "a" is not, even though "a" sorts
        // first.
        for (bool links : { false, true }) {
            for (Candidate& candidate : candidates) {
                if (candidate.isLink == links)
                    candidate.claimed = m_seen.insert(candidate.key).second;
            }
        }
        std::vector<Folder> next;
        for (Candidate& candidate : candidates) {
            if (candidate.claimed)
                next.push_back(std::move(candidate.folder));
        }
        return next;
    }

    void addSubfolders(Folder& parent, std::vector<Candidate>& candidates)
    {
        // The folder is marked dropped, so neither collect nor the file listing returns a folder
        // reached after cancellation.
        if (m_cancelled && m_cancelled->load(std::memory_order_relaxed)) {
            parent.dropped = true;
            return;
        }
        if (m_progress && *m_progress)
            (*m_progress)(withoutTrailingSeparator(parent.path));
        const FolderListing listing = readFolder(parent.bytes);
        if (listing.error != 0) {
            // Subfolders found before the failure stay; the folder's own files are not listed.
            parent.dropped = true;
            note(withoutTrailingSeparator(parent.path), reasonText(listing.error));
        }
        for (const FolderEntry& entry : listing.entries) {
            // fstatat could not reach this entry for want of permission. The whole folder is then
            // treated as unreadable, and its remaining entries are not looked at.
            if (entry.error == EACCES) {
                // The folder can be listed but not searched: none of its entries can be reached.
                parent.dropped = true;
                note(withoutTrailingSeparator(parent.path), reasonText(EACCES));
                return;
            }
            if (entry.error != 0 && !isVanishedEntry(entry.error))
                note(describeBytes(parent.bytes + entry.name), reasonText(entry.error));
            // Links to folders count here, because readFolder followed them. Trash folders are
            // skipped without a note.
            if (!entry.isDirectory || isTrashFolder(parent.bytes, entry.name))
                continue;
            // The trailing '/' is added first, so the length check covers the path exactly as the
            // next level will use it.
            const QByteArray bytes = parent.bytes + entry.name + '/';
            if (hasUnsafeCharacters(entry.name)) {
                note(describeBytes(parent.bytes + entry.name), unsafeNameReason(entry.name));
            } else if (bytes.size() >= PATH_MAX) {
                note(QFile::decodeName(parent.bytes + entry.name), longPathReason());
            } else {
                // Duplicates within a level are settled later by listSubfolders, so every
                // candidate is kept here.
                candidates.push_back({ Folder { QFile::decodeName(bytes), bytes }, entry.isLink,
                    { entry.device, entry.inode } });
            }
        }
    }

    QStringList* m_problems;
    const FolderScanProgress* m_progress;
    const std::atomic<bool>* m_cancelled;
    // This set is shared by all levels: a folder reached by a link at a deeper level than its real
    // path keeps the first place it was met.
    std::set<std::pair<dev_t, ino_t>> m_seen;
};

// The files of folder whose names match pattern. Links that name no file, matching the pattern, go to
// danglingLinks: they are neither listed nor passed over in silence.
QStringList listFiles(const QString& folder, const QString& pattern, QStringList* problems,
    QStringList* listingFailures = nullptr, QStringList* danglingLinks = nullptr)
{
    QByteArray folderBytes = QFile::encodeName(folder);
    // Entry paths below are built by appending names directly to these bytes.
    if (!folderBytes.endsWith('/'))
        folderBytes += '/';
    const FolderListing listing = readFolder(folderBytes);
    if (listing.error != 0 && problems)
        problems->append(folder + QStringLiteral(": cannot be read: ") + reasonText(listing.error));
    // A failed listing goes into both lists; the listingFailures entry has no "cannot be read"
    // wording.
    if (listing.error != 0 && listingFailures)
        listingFailures->append(folder + QStringLiteral(": ") + reasonText(listing.error));
    const WildcardPattern matcher(pattern);
    QStringList names;
    for (const FolderEntry& entry : listing.entries) {
        if (!entry.isFile) {
            // A dangling link is reported only when its name is safe and matches the pattern.
            // Other entries that are not regular files are skipped, and are reported only when
            // looking at them failed and they match.
            if (entry.isLink && isVanishedEntry(entry.error) && danglingLinks && !isUnsafeFileName(entry.name)
                && matcher.matches(QString::fromUtf8(entry.name)))
                danglingLinks->append(QString::fromUtf8(entry.name));
            if (entry.error != 0 && !isVanishedEntry(entry.error) && problems
                && matcher.matches(QString::fromUtf8(entry.name)))
                problems->append(describeBytes(folderBytes + entry.name)
                    + QStringLiteral(": cannot be read: ") + reasonText(entry.error));
            continue;
        }
        const QString shownName = QString::fromUtf8(entry.name);
        // The pattern is tested before the safety checks, so an unsafe name that the pattern does
        // not take draws no problem.
        if (!matcher.matches(shownName))
            continue;
        QString reason;
        if (isUnsafeFileName(entry.name))
            reason = unsafeNameReason(entry.name);
        else if (folderBytes.size() + entry.name.size() >= PATH_MAX)
            reason = longPathReason();
        if (reason.isEmpty())
            names.append(shownName);
        else if (problems && !isNeverADocument(shownName))
            problems->append(
                describeBytes(folderBytes + entry.name) + QStringLiteral(": cannot be read: ") + reason);
    }
    return names;
}

} // namespace

void listSubfolders(QStringList& folders, bool recursive)
{
    // With no problems list and no progress callback, unreadable folders simply drop out.
    FolderCollector(nullptr, nullptr).collect(folders, recursive);
}

QStringList listFilesInFolder(const QString& folder, const QString& pattern)
{
    return listFiles(folder, pattern, nullptr);
}

bool isReadableDocumentName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView extension = QStringView(name).mid(dot + 1);
    // The Word extension is matched as a prefix and the others only in full, all ignoring case.
    if (extension.startsWith(QStringView(documents::kWordExtensionStart), Qt::CaseInsensitive))
        return true;
    return std::any_of(documents::kOtherDocumentExtensions.begin(), documents::kOtherDocumentExtensions.end(),
        [&](std::u16string_view other) {
            return extension.compare(QStringView(other), Qt::CaseInsensitive) == 0;
        });
}

FolderScan scanFolder(const QString& folder, const FolderScanOptions& options)
{
    FolderScan scan;
    if (folder.isEmpty()) {
        scan.problems.append(QStringLiteral("\"\": cannot be read: the path is empty"));
        return scan;
    }
    // The collector works on paths ending with '/'. On return, folders holds every folder whose
    // files are to be listed.
    QStringList folders { folder.endsWith(u'/') ? folder : folder + u'/' };
    FolderCollector(&scan.problems, &options.progress, options.cancelled).collect(folders, true);

    for (const QString& entry : folders) {
        // Cancellation also stops the file listing, leaving the documents of the folders already
        // listed.
        if (options.cancelled && options.cancelled->load(std::memory_order_relaxed))
            break;
        const QString path = withoutTrailingSeparator(entry);
        QStringList dangling;
        const QStringList found
            = listFiles(path, options.pattern, &scan.problems, &scan.listingFailures, &dangling);
        const auto wanted = [&](const QString& name) {
            return !isNeverADocument(name)
                && (!options.readableDocumentsOnly || isReadableDocumentName(name));
        };
        for (const QString& name : found) {
            // With '/' as separator this removes the extra slash of a root scan. Folder "/" gives
            // path "/", so "/" + '/' + "x.doc" is "//x.doc", which collapses to "/x.doc".
            if (wanted(name))
                scan.documents.append(collapseBackslashes(path + u'/' + name));
        }
        for (const QString& name : dangling) {
            // Dangling links pass through the same filter as files, so only links that would have
            // been documents are reported.
            if (wanted(name))
                scan.problems.append(collapseBackslashes(path + u'/' + name)
                    + QStringLiteral(": cannot be read: the link names no file"));
        }
    }
    return scan;
}

FolderScan listWordDocuments(const QString& folder, const FolderScanProgress& progress, FolderScanNames names)
{
    FolderScanOptions options;
    options.progress = progress;
    // WordFiles keeps the default pattern from FolderScanOptions.
    if (names == FolderScanNames::AllDocuments) {
        options.pattern = QStringLiteral("*.*");
        options.readableDocumentsOnly = true;
    }
    return scanFolder(folder, options);
}

bool isDirectory(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    struct stat info { };
    // An empty path fails before stat is called.
    return !bytes.isEmpty() && stat(bytes.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace lexomira
