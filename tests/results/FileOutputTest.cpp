// Saving an output file: what becomes of each kind of target (a file, a link, a device, a pipe, a
// descriptor, a folder), what a failure says, and that nothing is left behind or replaced when the
// writing stops.
#include "../support/TestFiles.h"

#include "results/FileOutput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lexomira {
namespace {

// Converts a Qt path to the local 8-bit form that the POSIX calls here take; each returned array
// lives until the end of the full expression, which is long enough for the constData() pointer
// passed in the same call.
QByteArray bytesOf(const QString& path)
{
    return QFile::encodeName(path);
}

// The entries of a folder, hidden ones included.
QStringList entriesOf(const QString& folder)
{
    // Hidden and System are needed because temporary files begin with a dot, and sorting by name
    // lets whole listings be compared to literal lists.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Sends the whole text to the sink in one piece; an empty optional means success, so
// EXPECT_FALSE(saveText(...)) asserts that the save worked.
std::optional<SaveFailure> saveText(const QString& path, std::string_view text)
{
    return saveAtomically(path, [&](const Utf8Sink& sink) { sink(text); });
}

// lstat rather than stat, so a link reports S_IFLNK and not its target's type; a missing path
// gives 0, which matches no file type.
mode_t typeOf(const QString& path)
{
    struct stat info { };
    return lstat(bytesOf(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// Each test gets a fresh temporary folder, which QTemporaryDir deletes with its contents when the
// fixture is destroyed; path() names an entry inside it.
class FileOutputTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_folder.filePath(name); }
    QTemporaryDir m_folder;
};

TEST_F(FileOutputTest, ALinkIsFollowedAndTheFileItNamesReplaced)
{
    ASSERT_TRUE(test::writeFile(path("real/rows.tsv"), "old"));
    // Link targets are relative and resolve from the link's own folder: link-of-link.tsv leads to
    // link.tsv, then to real/rows.tsv, and dangling.tsv names a file that does not exist yet.
    ASSERT_EQ(symlink("real/rows.tsv", bytesOf(path("link.tsv")).constData()), 0);
    ASSERT_EQ(symlink("link.tsv", bytesOf(path("link-of-link.tsv")).constData()), 0);
    ASSERT_EQ(symlink("real/new.tsv", bytesOf(path("dangling.tsv")).constData()), 0);

    EXPECT_FALSE(saveText(path("link-of-link.tsv"), "new"));
    EXPECT_FALSE(saveText(path("dangling.tsv"), "made"));

    // The links are still links, so the save replaced the file at the end of the chain and created
    // the dangling target, not the links themselves.
    EXPECT_EQ(typeOf(path("link.tsv")), S_IFLNK);
    EXPECT_EQ(typeOf(path("link-of-link.tsv")), S_IFLNK);
    EXPECT_EQ(typeOf(path("dangling.tsv")), S_IFLNK);
    EXPECT_EQ(test::readFile(path("real/rows.tsv")), "new");
    EXPECT_EQ(test::readFile(path("real/new.tsv")), "made");
    // Only the two real files are left, with no temporary file beside them.
    EXPECT_EQ(entriesOf(path("real")), QStringList({ "new.tsv", "rows.tsv" }));
}

TEST_F(FileOutputTest, AReplacedFileKeepsItsPermissions)
{
    ASSERT_TRUE(test::writeFile(path("rows.tsv"), "old"));
    ASSERT_EQ(chmod(bytesOf(path("rows.tsv")).constData(), 0640), 0);
    EXPECT_FALSE(saveText(path("rows.tsv"), "new"));
    struct stat info { };
    ASSERT_EQ(stat(bytesOf(path("rows.tsv")).constData(), &info), 0);
    // The mask 07777 keeps the permission, set-id and sticky bits; 0640 set before the save must
    // survive the replacement.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(test::readFile(path("rows.tsv")), "new");
}

TEST_F(FileOutputTest, ADeviceIsWrittenAsItIsNeverReplaced)
{
    // The superuser could replace the system's null device: it gets a null device of its own here.
    const bool own
        = geteuid() == 0 && mknod(bytesOf(path("null")).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    // Without superuser rights the shared /dev/null is used, since only its type and the folder's
    // contents are checked.
    const QString device = own ? path("null") : QStringLiteral("/dev/null");
    ASSERT_EQ(symlink(bytesOf(device).constData(), bytesOf(path("link")).constData()), 0);
    EXPECT_FALSE(saveText(device, "rows"));
    EXPECT_FALSE(saveText(path("link"), "rows"));
    EXPECT_EQ(typeOf(device), S_IFCHR);
    EXPECT_EQ(typeOf(path("link")), S_IFLNK);
    // No temporary file appears next to the link, because a device is written in place.
    EXPECT_EQ(entriesOf(m_folder.path()), own ? QStringList({ "link", "null" }) : QStringList({ "link" }));
}

TEST_F(FileOutputTest, APipeIsWrittenAsItIs)
{
    ASSERT_EQ(mkfifo(bytesOf(path("fifo")).constData(), 0600), 0);
    std::string received;
    // Opening a FIFO for writing blocks until a reader opens it, so the reader runs on its own
    // thread and is joined before anything is checked.
    std::thread reader([&] { received = test::readFile(path("fifo")); });
    const auto failure = saveText(path("fifo"), "through the pipe");
    reader.join();
    EXPECT_FALSE(failure);
    EXPECT_EQ(received, "through the pipe");
    EXPECT_EQ(typeOf(path("fifo")), S_IFIFO);
    EXPECT_EQ(entriesOf(m_folder.path()), QStringList({ "fifo" }));
}

TEST_F(FileOutputTest, ADescriptorOfThisProcessIsWrittenThrough)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Both names open the pipe's write end, so each save adds "row\n" and the pipe then holds 8
    // bytes.
    for (const QString& name : { QStringLiteral("/dev/fd/%1"), QStringLiteral("/proc/self/fd/%1") })
        EXPECT_FALSE(saveText(name.arg(ends[1]), "row\n"));
    close(ends[1]);
    // The buffer starts zeroed, so the 8 bytes read are followed by a terminator for EXPECT_STREQ.
    char buffer[64] = {};
    EXPECT_EQ(read(ends[0], buffer, sizeof buffer), 8);
    close(ends[0]);
    EXPECT_STREQ(buffer, "row\nrow\n");
}

TEST_F(FileOutputTest, TargetsThatCannotBeWrittenAreNamedBeforeAnythingIsWritten)
{
    ASSERT_TRUE(QDir().mkpath(path("folder")));
    ASSERT_TRUE(test::writeFile(path("file"), "old"));
    const struct {
        const char* name;
        QString target;
        const char* reason;
    } cases[] = {
        { "a folder", path("folder"), "Is a directory" },
        { "a missing folder", path("missing/rows.tsv"), "No such file or directory" },
        { "a file taken for a folder", path("file/rows.tsv"), "Not a directory" },
        { "an empty name", QString(), "No such file or directory" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // problem() states the reason before anything is opened, and a later save fails at the
        // Open step with the same text.
        const auto problem = OutputFile(c.target).problem();
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->toStdString(), c.reason);
        const auto failure = saveText(c.target, "rows");
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->step, SaveFailure::Step::Open);
        EXPECT_EQ(failure->reason.toStdString(), c.reason);
    }
    // No failed target left an entry behind, and the existing file was not touched.
    EXPECT_EQ(entriesOf(m_folder.path()), QStringList({ "file", "folder" }));
    EXPECT_EQ(test::readFile(path("file")), "old");
}

TEST_F(FileOutputTest, ReadOnlyFoldersAndFilesAreNamed)
{
    // The superuser is not held back by permission bits, so the expected refusals would not
    // happen.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes read-only folders";
    ASSERT_TRUE(QDir().mkpath(path("locked")));
    ASSERT_TRUE(test::writeFile(path("kept.tsv"), "old"));
    ASSERT_EQ(chmod(bytesOf(path("locked")).constData(), 0555), 0);
    ASSERT_EQ(chmod(bytesOf(path("kept.tsv")).constData(), 0444), 0);
    for (const QString& target : { path("locked/rows.tsv"), path("kept.tsv") }) {
        const auto problem = OutputFile(target).problem();
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->toStdString(), "Permission denied");
    }
    EXPECT_EQ(test::readFile(path("kept.tsv")), "old");
    // Write permission is restored so that QTemporaryDir can delete the locked folder.
    chmod(bytesOf(path("locked")).constData(), 0755);
}

TEST_F(FileOutputTest, AFullDeviceSaysSo)
{
    if (typeOf(QStringLiteral("/dev/full")) != S_IFCHR)
        GTEST_SKIP() << "no /dev/full";
    // /dev/full opens but fails every write, so the failure must come from writing and not from
    // opening.
    const auto failure = saveText(QStringLiteral("/dev/full"), std::string(100, 'x'));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason.toStdString(), "No space left on device");
}

TEST_F(FileOutputTest, AnInterruptedSaveLeavesTheTargetAndNoTemporaryFile)
{
    ASSERT_TRUE(test::writeFile(path("rows.tsv"), "old"));
    std::atomic<bool> cancelled { false };
    const auto failure = saveAtomically(
        path("rows.tsv"),
        [&](const Utf8Sink& sink) {
            sink("new");
            // The flag is raised between two sink calls, so the save is stopped partway through
            // its writing.
            cancelled = true;
            sink("more");
        },
        &cancelled);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason.toStdString(), "interrupted");
    EXPECT_EQ(test::readFile(path("rows.tsv")), "old");
    EXPECT_EQ(entriesOf(m_folder.path()), QStringList({ "rows.tsv" }));

    // An output file dropped before its commit is removed as well.
    {
        OutputFile file(path("rows.tsv"));
        // open() returns an empty optional on success; the two entries counted next are the target
        // and its temporary file.
        ASSERT_FALSE(file.open());
        ASSERT_TRUE(file.replacesFile());
        EXPECT_EQ(entriesOf(m_folder.path()).size(), 2);
        EXPECT_FALSE(file.write("new"));
    }
    // Dropping the OutputFile without a commit deleted the temporary file and kept the old
    // content.
    EXPECT_EQ(entriesOf(m_folder.path()), QStringList({ "rows.tsv" }));
    EXPECT_EQ(test::readFile(path("rows.tsv")), "old");
}

TEST_F(FileOutputTest, TemporaryFilesOfEndedProcessesAreRemoved)
{
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    // Reaping the child ends the process for good, so its pid in a name stands for an ended
    // process.
    waitpid(ended, nullptr, 0);
    const QString endedFile = QStringLiteral(".lexomira-%1-0.xlsx").arg(ended);
    const QString endedFolder = QStringLiteral(".lexomira-%1-Ab12Cd").arg(ended);
    // The parent of the test process is still running, so its file must be kept, and
    // ".lexomira-x-0.tsv" carries no numeric pid, so it is kept as well.
    const QString runningFile = QStringLiteral(".lexomira-%1-0.tsv").arg(getppid());
    for (const QString& name : { endedFile, endedFolder + QStringLiteral("/pass-1"), runningFile,
             QStringLiteral(".lexomira-x-0.tsv") })
        ASSERT_TRUE(test::writeFile(path(name), "rows"));

    removeStaleTemporaryFiles(bytesOf(m_folder.path()), ".lexomira-");
    // The ended process's file and folder, with the file inside the folder, are gone; only the two
    // kept names remain.
    EXPECT_EQ(entriesOf(m_folder.path()), QStringList({ runningFile, QStringLiteral(".lexomira-x-0.tsv") }));
}

} // namespace
} // namespace lexomira
