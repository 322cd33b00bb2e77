// The folder scan on real trees built per test: which files are taken, the breadth-first order, links,
// unreadable folders, unsafe names and paths beyond PATH_MAX.
#include "filelist/FolderScan.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "QtPrinting.h"

#include <atomic>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lexomira;

namespace {

// Removes a tree through open folders, which works beyond PATH_MAX and for names Qt cannot give back.
void removeBelow(int parent, const char* name)
{
    // The mode is reset first so folders a test made unreadable can still be opened and emptied.
    fchmodat(parent, name, 0755, 0);
    // O_NOFOLLOW makes the open fail on a link, so links are unlinked rather than followed into
    // their targets. Links that reach outside the tree are therefore never emptied.
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        unlinkat(parent, name, 0);
        return;
    }
    DIR* dir = fdopendir(fd);
    // Each child is removed relative to this folder's descriptor, so no full path is ever formed
    // and depth beyond PATH_MAX does no harm.
    while (const dirent* item = readdir(dir)) {
        const std::string child = item->d_name;
        if (child != "." && child != "..")
            removeBelow(fd, child.c_str());
    }
    // closedir also closes fd, which fdopendir took over.
    closedir(dir);
    // The folder is empty only now, so the directory removal comes last.
    unlinkat(parent, name, AT_REMOVEDIR);
}

// A scratch tree addressed by raw byte paths relative to its root, so names need not be valid UTF-8.
class Tree {
public:
    Tree() { EXPECT_TRUE(m_dir.isValid()); }
    // The scratch root is emptied entry by entry. QTemporaryDir's own removal then runs on a
    // folder that is already empty.
    ~Tree()
    {
        const int fd = open(QFile::encodeName(root()).constData(), O_RDONLY | O_DIRECTORY);
        DIR* dir = fdopendir(fd);
        // All names are read before anything is removed, so the listing is complete while the
        // folder is still unchanged.
        std::vector<std::string> names;
        while (const dirent* item = readdir(dir))
            names.emplace_back(item->d_name);
        for (const std::string& name : names) {
            if (name != "." && name != "..")
                removeBelow(fd, name.c_str());
        }
        closedir(dir);
    }

    QString root() const { return m_dir.path(); }
    // Builds a QString path from UTF-8, so it suits only names that are valid UTF-8. Raw byte
    // names go through the private helper instead.
    QString path(const char* relative) const { return root() + u'/' + QString::fromUtf8(relative); }

    void folder(const QByteArray& relative)
    {
        EXPECT_EQ(mkdir(bytes(relative), 0755), 0) << relative.constData();
    }
    void file(const QByteArray& relative)
    {
        const int fd = open(bytes(relative), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        EXPECT_GE(fd, 0) << relative.constData();
        if (fd >= 0)
            close(fd);
    }
    void link(const QByteArray& target, const QByteArray& relative)
    {
        EXPECT_EQ(symlink(target.constData(), bytes(relative)), 0) << relative.constData();
    }
    void fifo(const QByteArray& relative) { EXPECT_EQ(mkfifo(bytes(relative), 0644), 0); }

    // Documents relative to the root, for readable expectations.
    QStringList relative(const QStringList& paths) const
    {
        QStringList result;
        for (const QString& p : paths)
            result.append(p.startsWith(root() + u'/') ? p.mid(root().size() + 1) : p);
        return result;
    }

private:
    // Returns a pointer into m_scratch, which stays valid only until the next call. Each helper
    // uses it for exactly one system call.
    const char* bytes(const QByteArray& relative)
    {
        m_scratch = QFile::encodeName(root()) + '/' + relative;
        return m_scratch.constData();
    }

    QTemporaryDir m_dir;
    QByteArray m_scratch;
};

QStringList strings(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// Kept: files and links to files whose name matches "*.doc*". Left out: other extensions, names
// without a dot, text after ".doc" past another dot, owner and lock files, a folder, a FIFO and
// ".dotx".
TEST(FolderScan, TakesWordDocumentsOnlyInByteOrderOfNames)
{
    Tree tree;
    for (const char* name : { "a.doc", "b.docx", "c.txt", "~$b.docx", "~tmp.doc", ".~lock.b.docx#", "e.DOC",
             "a.doc.bak", "a.bak.doc", ".hidden.doc", "f.docm", "Z.dotx", "doc", "README",
             "\xc3\x9c"
             "bersicht Vertr\xc3\xa4ge.docx",
             "\xe6\x97\xa5\xe6\x9c\xac.doc", "what?.doc" })
        tree.file(name);
    tree.folder("folder.doc");
    tree.fifo("pipe.doc");
    tree.link("a.doc", "link.docx");
    tree.link("missing.doc", "dangling.docx");

    const FolderScan scan = listWordDocuments(tree.root());

    // The order is by bytes. '.' sorts before letters, capitals before lower case, and names
    // starting with a multi-byte UTF-8 sequence sort after all ASCII names.
    EXPECT_EQ(tree.relative(scan.documents),
        strings({ ".hidden.doc", "a.bak.doc", "a.doc", "b.docx", "e.DOC", "f.docm", "link.docx", "what?.doc",
            "\xc3\x9c"
            "bersicht Vertr\xc3\xa4ge.docx",
            "\xe6\x97\xa5\xe6\x9c\xac.doc" }));
    // A link that names no file is named, as an unreadable document is; links to other names are not.
    EXPECT_EQ(scan.problems,
        QStringList({ tree.path("dangling.docx") + ": cannot be read: the link names no file" }));
}

TEST(FolderScan, AllDocumentsAddsTheOtherFormatsTheReadersKnow)
{
    Tree tree;
    for (const char* name : { "a.doc", "b.RTF", "c.odt", "d.fodt", "e.ott", "f.txt", "g.rtf.bak", "h.odp",
             "rtf", "~$c.odt", ".~lock.c.odt#", "i.docx" })
        tree.file(name);

    // The default scan takes only ".doc*" names.
    EXPECT_EQ(tree.relative(listWordDocuments(tree.root()).documents), strings({ "a.doc", "i.docx" }));
    // AllDocuments adds .rtf, .odt, .fodt and .ott, case-insensitively. ".odp", "g.rtf.bak", the
    // bare "rtf" and owner or lock files stay out.
    EXPECT_EQ(tree.relative(listWordDocuments(tree.root(), {}, FolderScanNames::AllDocuments).documents),
        strings({ "a.doc", "b.RTF", "c.odt", "d.fodt", "e.ott", "i.docx" }));
}

// The root is entered first, then each level of folders in byte order ('.' first, the UTF-8 "Ä"
// last), then the next level. Documents follow the same folder order.
TEST(FolderScan, FoldersAreBreadthFirstAndChildrenInByteOrder)
{
    Tree tree;
    for (const char* name : { "B", "A", "A/A1", "B/B1", "A/A1/deep", ".hidden", "b", "\xc3\x84" })
        tree.folder(name);
    for (const char* name : { "r.doc", "A/a.doc", "B/b.doc", "A/A1/a1.doc", "B/B1/b1.doc", "A/A1/deep/d.doc",
             ".hidden/h.doc", "b/lower.doc", "\xc3\x84/umlaut.doc" })
        tree.file(name);

    QStringList entered;
    // The callback receives each folder as it is entered, which records the visiting order.
    const FolderScan scan = listWordDocuments(tree.root(), [&](const QString& f) { entered.append(f); });

    // The empty entry stands for the root itself.
    const QStringList order
        = strings({ "", ".hidden", "A", "B", "b", "\xc3\x84", "A/A1", "B/B1", "A/A1/deep" });
    EXPECT_EQ(tree.relative(scan.documents),
        strings({ "r.doc", ".hidden/h.doc", "A/a.doc", "B/b.doc", "b/lower.doc", "\xc3\x84/umlaut.doc",
            "A/A1/a1.doc", "B/B1/b1.doc", "A/A1/deep/d.doc" }));
    QStringList expectedEntered;
    for (const QString& f : order)
        expectedEntered.append(f.isEmpty() ? tree.root() : tree.root() + u'/' + f);
    EXPECT_EQ(entered, expectedEntered);
    EXPECT_TRUE(scan.problems.isEmpty()) << scan.problems.join(u'\n').toStdString();
}

TEST(FolderScan, ListSubfoldersKeepsTrailingSeparatorsAndHonoursTheRecursiveFlag)
{
    Tree tree;
    for (const char* name : { "R", "R/B", "R/A", "R/A/A1" })
        tree.folder(name);
    const QString r = tree.path("R/");

    // listSubfolders appends to the list in place. Paths keep their trailing '/', and the
    // recursive run adds grandchildren after all children.
    QStringList all { r };
    listSubfolders(all, true);
    EXPECT_EQ(all, QStringList({ r, r + "A/", r + "B/", r + "A/A1/" }));

    QStringList children { r };
    listSubfolders(children, false);
    EXPECT_EQ(children, QStringList({ r, r + "A/", r + "B/" }));

    QStringList missing { tree.path("nowhere/"), r + "B/" };
    // A folder that does not exist is dropped from the list, and an existing folder without
    // subfolders stays as it was.
    listSubfolders(missing, true);
    EXPECT_EQ(missing, QStringList({ r + "B/" }));
}

// The links below reach A twice, loop back up and point at nothing.
TEST(FolderScan, LinkedFoldersAreEnteredOnceAndLoopsEnd)
{
    Tree tree;
    for (const char* name : { "A", "A/inner", "Z" })
        tree.folder(name);
    for (const char* name : { "A/a.doc", "A/inner/i.doc", "Z/z.doc" })
        tree.file(name);
    tree.link("A", "0-link-to-A"); // sorts before its target
    tree.link("../A", "Z/back-to-A"); // reaches A again one level down
    tree.link("..", "A/inner/up"); // a loop back to A
    tree.link(".", "A/self"); // a loop onto itself
    tree.link("nowhere", "dangling"); // a link to nothing

    const FolderScan scan = listWordDocuments(tree.root());

    // Each real folder's documents appear once, under the name "A" even though "0-link-to-A" sorts
    // first. The loops end, and nothing is reported.
    EXPECT_EQ(tree.relative(scan.documents), strings({ "A/a.doc", "Z/z.doc", "A/inner/i.doc" }));
    EXPECT_TRUE(scan.problems.isEmpty()) << scan.problems.join(u'\n').toStdString();
}

TEST(FolderScan, LinkToAFolderOutsideIsFollowed)
{
    Tree outside;
    outside.file("shared.docx");
    Tree tree;
    // The link target is the raw byte path of the other tree.
    tree.link(QFile::encodeName(outside.root()), "shared");

    const FolderScan scan = listWordDocuments(tree.root());

    // A folder outside the tree is entered through the link, and its documents carry the link's
    // name.
    EXPECT_EQ(tree.relative(scan.documents), strings({ "shared/shared.docx" }));
}

TEST(FolderScan, StartFolderGivenAsALinkIsScannedUnderItsOwnName)
{
    Tree tree;
    tree.folder("real");
    tree.folder("real/sub");
    tree.file("real/a.doc");
    tree.file("real/sub/b.doc");
    tree.link("real", "alias");

    // Paths keep the name the caller gave, not the resolved target.
    EXPECT_EQ(tree.relative(listWordDocuments(tree.path("alias")).documents),
        strings({ "alias/a.doc", "alias/sub/b.doc" }));
}

TEST(FolderScan, TrashFoldersAreLeftOutWithEverythingBeneath)
{
    Tree tree;
    for (const char* name : { ".Trash-1000", ".Trash-1000/files", ".Trash", "$RECYCLE.BIN", "$Recycle.Bin",
             "recycler", "System Volume Information", "home", "home/.local", "home/.local/share",
             "home/.local/share/Trash", "home/.local/share/Trash/files", "data", "data/Trash", ".Trash-abc",
             "Trash", "home/.local/share/notes" })
        tree.folder(name);
    for (const char* name : { ".Trash-1000/files/deleted.docx", ".Trash/t.doc", "$RECYCLE.BIN/r.doc",
             "$Recycle.Bin/r.doc", "recycler/r.doc", "System Volume Information/s.doc",
             "home/.local/share/Trash/files/gone.doc", "data/Trash/gone.doc", ".Trash-abc/kept.doc",
             "Trash/kept.doc", "home/.local/share/notes/kept.doc", "home/.local/share/kept.doc" })
        tree.file(name);
    // Pointing XDG_DATA_HOME at "data/" makes "data/Trash" a trash folder too.
    qputenv("XDG_DATA_HOME", QFile::encodeName(tree.path("data/")));

    const FolderScan scan = listWordDocuments(tree.root());
    // Unset straight after the scan so later tests do not see it.
    qunsetenv("XDG_DATA_HOME");

    // Left out with everything beneath: ".Trash" and ".Trash-" followed by digits, both
    // recycle-bin spellings, "recycler", "System Volume Information", ".local/share/Trash" and the
    // XDG trash. ".Trash-abc", a plain "Trash" and siblings of the trash folder are kept.
    EXPECT_EQ(tree.relative(scan.documents),
        strings({ ".Trash-abc/kept.doc", "Trash/kept.doc", "home/.local/share/kept.doc",
            "home/.local/share/notes/kept.doc" }));
    EXPECT_TRUE(scan.problems.isEmpty()) << scan.problems.join(u'\n').toStdString();
    // The folder the user chose is scanned even when it is a trash folder.
    EXPECT_EQ(tree.relative(listWordDocuments(tree.path(".Trash")).documents), strings({ ".Trash/t.doc" }));
}

TEST(FolderScan, PatternIsAParameter)
{
    Tree tree;
    tree.folder("A");
    for (const char* name :
        { "a.pdf", "b.DOCX", "~$b.docx", ".~lock.b.docx#", "photo.jpg", "A/c.rtf", "A/README" })
        tree.file(name);
    FolderScanOptions options;
    // "*.*" takes names without a dot such as README. Owner and lock files are still dropped.
    options.pattern = QStringLiteral("*.*");
    EXPECT_EQ(tree.relative(scanFolder(tree.root(), options).documents),
        strings({ "a.pdf", "b.DOCX", "photo.jpg", "A/README", "A/c.rtf" }));
    options.pattern = QStringLiteral("*.doc*");
    EXPECT_EQ(tree.relative(scanFolder(tree.root(), options).documents), strings({ "b.DOCX" }));
}

TEST(FolderScan, CancelledScanStopsAtTheNextFolder)
{
    Tree tree;
    for (const char* name : { "A", "B", "A/A1" })
        tree.folder(name);
    for (const char* name : { "r.doc", "A/a.doc", "B/b.doc", "A/A1/c.doc" })
        tree.file(name);
    std::atomic<bool> cancelled { false };
    FolderScanOptions options;
    options.cancelled = &cancelled;
    // The flag is raised when "A" is entered, so only the root and A are entered.
    options.progress = [&](const QString& folder) {
        if (folder.endsWith(u"/A"))
            cancelled = true;
    };
    // Because files are listed only after folder collection, cancelling during collection leaves
    // no documents at all.
    const FolderScan scan = scanFolder(tree.root(), options);
    EXPECT_TRUE(scan.documents.isEmpty()); // files are listed only after all folders were collected
    EXPECT_TRUE(scan.problems.isEmpty());
}

TEST(FolderScan, HundredLevelsDeep)
{
    Tree tree;
    QByteArray path;
    QStringList expected;
    for (int level = 0; level < 100; ++level) {
        // The first level has no leading '/', giving "d0", "d0/d1" and so on up to 100 levels.
        path += (level ? "/d" : "d") + QByteArray::number(level);
        tree.folder(path);
        tree.file(path + "/f.doc");
        expected.append(QString::fromUtf8(path + "/f.doc"));
    }
    const FolderScan scan = listWordDocuments(tree.root());
    EXPECT_EQ(tree.relative(scan.documents), expected);
    EXPECT_TRUE(scan.problems.isEmpty());
}

// Unsafe folders are reported and never entered, so nothing beneath them, such as
// "below/deeper.doc", is seen or reported.
TEST(FolderScan, UnsafeNamesAreLeftOutAndNamed)
{
    Tree tree;
    tree.folder("latin1-\xe4");
    tree.file("latin1-\xe4/inside.doc");
    tree.folder("latin1-\xe4/below");
    tree.file("latin1-\xe4/below/deeper.doc");
    tree.folder("tab\there");
    tree.file("tab\there/t.doc");
    tree.folder("c1-\xc2\x85");
    tree.file("c1-\xc2\x85/c.doc");
    tree.folder("what?");
    tree.file("what?/w.doc");
    tree.file("bad-\xfe.doc");
    tree.file("bell\x07.docx");
    // Unsafe file names are reported only when they would otherwise be taken.
    tree.file("bad-\xfe.txt"); // not a document: no problem either
    tree.file("good.doc");

    const FolderScan scan = listWordDocuments(tree.root());

    // "?" is an ordinary character here: "what?" and everything beneath it is scanned.
    EXPECT_EQ(tree.relative(scan.documents), strings({ "good.doc", "what?/w.doc" }));
    const QString r = tree.root();
    // Folder problems come before file problems, each group in byte order. This follows from
    // folders being collected before any file is listed. Unsafe bytes in the message are escaped
    // as "\x" plus hex.
    QStringList expected = {
        r + "/c1-\\xC2\\x85: cannot be read: the name holds a control character",
        r + "/latin1-\\xE4: cannot be read: the name is not valid UTF-8",
        r + "/tab\\x09here: cannot be read: the name holds a control character",
        r + "/bad-\\xFE.doc: cannot be read: the name is not valid UTF-8",
        r + "/bell\\x07.docx: cannot be read: the name holds a control character",
    };
    EXPECT_EQ(scan.problems, expected);
}

// The scan as an ordinary user: the superuser can read every folder, so it runs in a child process that
// has given up its rights (user and group "nobody"). Documents and problems come back through a pipe.
FolderScan scanWithoutPrivileges(const QString& folder)
{
    // Not running as the superuser, the scan already meets the permissions the test sets.
    if (geteuid() != 0)
        return listWordDocuments(folder);
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string out;
        // Groups go first, then the group id, then the user id: once the user id is dropped, the
        // group changes would no longer be allowed. If any step fails, out stays empty.
        if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) {
            const FolderScan scan = listWordDocuments(folder);
            // U+001E separates the two newline-joined lists. The parent expects exactly two parts.
            out = (scan.documents.join(u'\n') + u'\x1e' + scan.problems.join(u'\n')).toStdString();
        }
        // write may accept only part of the buffer, so the loop continues until all bytes are out
        // or a write fails.
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = write(channel[1], out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        // _exit ends the child without running the exit handlers and static destructors it shares
        // with the parent's test runner.
        _exit(0);
    }
    // The parent closes its write end, so read returns end-of-file once the child has exited.
    close(channel[1]);
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    close(channel[0]);
    // The child is reaped before its output is used.
    waitpid(child, nullptr, 0);
    const QStringList parts = QString::fromUtf8(bytes).split(u'\x1e');
    FolderScan scan;
    // A child that could not drop its rights sends nothing. The split then yields one part, and an
    // empty scan comes back.
    if (parts.size() == 2) {
        scan.documents = parts[0].split(u'\n', Qt::SkipEmptyParts);
        scan.problems = parts[1].split(u'\n', Qt::SkipEmptyParts);
    }
    return scan;
}

TEST(FolderScan, UnreadableFolderIsSkippedAndTheScanGoesOn)
{
    Tree tree;
    for (const char* name : { "A", "locked", "locked/sub", "search-only", "list-only", "Z" })
        tree.folder(name);
    for (const char* name :
        { "A/a.doc", "locked/l.doc", "locked/sub/s.doc", "search-only/s.doc", "list-only/x.doc", "Z/z.doc" })
        tree.file(name);
    const QByteArray root = QFile::encodeName(tree.root());
    // QTemporaryDir creates an owner-only folder, so it is opened to others here, or the
    // unprivileged child could not enter the root at all.
    ASSERT_EQ(chmod(root, 0755), 0); // the scratch folder itself is the test user's alone
    // Mode 0 allows neither listing nor entering.
    ASSERT_EQ(chmod(root + "/locked", 0), 0);
    ASSERT_EQ(chmod(root + "/search-only", 0311), 0); // may enter, may not list
    ASSERT_EQ(chmod(root + "/list-only", 0644), 0); // may list, may not reach the entries

    const FolderScan scan = scanWithoutPrivileges(tree.root());

    // Modes are restored before the checks so the tree can be removed afterwards, and removeBelow
    // also resets modes on its own.
    chmod(root + "/locked", 0755);
    chmod(root + "/search-only", 0755);
    chmod(root + "/list-only", 0755);
    EXPECT_EQ(tree.relative(scan.documents), strings({ "A/a.doc", "Z/z.doc" }));
    // Each of the three folders gets one problem carrying the system's error text, in byte order.
    // Their files, and "locked/sub", never appear, while A and Z are scanned.
    EXPECT_EQ(scan.problems,
        QStringList({ tree.path("list-only: cannot be read: Permission denied"),
            tree.path("locked: cannot be read: Permission denied"),
            tree.path("search-only: cannot be read: Permission denied") }));
}

TEST(FolderScan, PathsBeyondPathMaxAreNamedNotFollowed)
{
    Tree tree;
    // Folders are made with openat, one level at a time, so no single call sees a path longer than
    // PATH_MAX.
    const std::string segment(200, 'n');
    const QByteArray root = QFile::encodeName(tree.root());
    int fd = open(root.constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    tree.file("top.doc");
    int depth = 0;
    // Each level adds the 200-byte segment and a slash, 201 bytes. With a 20-byte root the loop
    // makes 23 levels, reaching past PATH_MAX plus 400 with Linux's 4096.
    for (qsizetype length = root.size(); length < PATH_MAX + 400; length += qsizetype(segment.size()) + 1) {
        ASSERT_EQ(mkdirat(fd, segment.c_str(), 0755), 0);
        const int child = openat(fd, segment.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(child, 0);
        fd = child;
        // Opens and closes at once to leave an empty "level.doc" on every level.
        close(openat(fd, "level.doc", O_CREAT | O_WRONLY, 0644));
        ++depth;
    }
    close(fd);

    const FolderScan scan = listWordDocuments(tree.root());

    ASSERT_FALSE(scan.documents.isEmpty());
    EXPECT_EQ(scan.documents.first(), tree.path("top.doc"));
    // Documents whose paths would be too long are missing, so fewer than one per level come back.
    EXPECT_LT(scan.documents.size(), depth + 1);
    for (const QString& document : scan.documents)
        EXPECT_LT(QFile::encodeName(document).size(), PATH_MAX);
    ASSERT_FALSE(scan.problems.isEmpty());
    for (const QString& problem : scan.problems) {
        // The limit is PATH_MAX - 1 bytes (4095 on Linux), leaving room for the terminating NUL.
        EXPECT_TRUE(problem.endsWith(
            QStringLiteral(": cannot be read: the path is longer than %1 bytes").arg(PATH_MAX - 1)))
            << problem.toStdString();
    }
}

TEST(FolderScan, StartFolderThatCannotBeScanned)
{
    Tree tree;
    tree.file("a.doc");
    const struct {
        QString folder;
        QString problem;
    } cases[] = {
        { tree.path("missing"), tree.path("missing: cannot be read: No such file or directory") },
        { tree.path("a.doc"), tree.path("a.doc: cannot be read: Not a directory") },
        { QString(), QStringLiteral("\"\": cannot be read: the path is empty") },
    };
    // A start folder that cannot be scanned yields no documents and exactly one problem. A missing
    // path and a file carry the system's error text, and an empty path is shown as "\"\"" with its
    // own message.
    for (const auto& c : cases) {
        const FolderScan scan = listWordDocuments(c.folder);
        EXPECT_TRUE(scan.documents.isEmpty());
        EXPECT_EQ(scan.problems, QStringList { c.problem });
    }
}

TEST(FolderScan, TrailingSeparatorGivesCleanPaths)
{
    Tree tree;
    tree.folder("A");
    tree.file("r.doc");
    tree.file("A/a.doc");
    // A trailing '/' on the start folder does not produce a doubled slash in the paths.
    EXPECT_EQ(listWordDocuments(tree.root() + u'/').documents,
        QStringList({ tree.path("r.doc"), tree.path("A/a.doc") }));
}

TEST(FolderScan, ListFilesInFolderPatterns)
{
    Tree tree;
    for (const char* name : { "a.doc", "~$a.doc", "c.txt", "README" })
        tree.file(name);
    tree.folder("sub.doc");
    // The owner file is the caller's business: listFilesInFolder lists every existing file that matches.
    EXPECT_EQ(listFilesInFolder(tree.root(), QStringLiteral("*.*")),
        strings({ "README", "a.doc", "c.txt", "~$a.doc" }));
    EXPECT_EQ(
        listFilesInFolder(tree.root() + u'/', QStringLiteral("*.doc*")), strings({ "a.doc", "~$a.doc" }));
    // A missing folder gives an empty list, not an error.
    EXPECT_EQ(listFilesInFolder(tree.path("missing"), QStringLiteral("*.*")), QStringList());
}

TEST(FolderScan, FilesAreListedAndFoldersAreDirectories)
{
    Tree tree;
    tree.file("a.doc");
    tree.folder("dir");
    tree.link("a.doc", "to-file");
    tree.link("dir", "to-dir");
    tree.link("missing", "dangling");
    tree.fifo("pipe");
    const struct {
        const char* name;
        bool listed; // as a file of its folder
        bool directory;
    } cases[] = {
        { "a.doc", true, false },
        { "dir", false, true },
        { "to-file", true, false },
        { "to-dir", false, true },
        { "dangling", false, false },
        { "pipe", false, false },
        { "missing", false, false },
    };
    // Links are followed in both checks: a link to a file is listed as a file, and a link to a
    // folder is a directory. Dangling links, FIFOs and missing names are neither.
    const QStringList listed = listFilesInFolder(tree.root(), QStringLiteral("*.*"));
    for (const auto& c : cases) {
        EXPECT_EQ(listed.contains(QString::fromUtf8(c.name)), c.listed) << c.name;
        EXPECT_EQ(isDirectory(tree.path(c.name)), c.directory) << c.name;
    }
    // An empty path is not a directory.
    EXPECT_FALSE(isDirectory(QString()));
}

} // namespace
