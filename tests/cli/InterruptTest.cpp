// lexomira-count as a separate process: its progress on standard error only when that is a terminal,
// and Ctrl+C (SIGINT) in the middle of a run ending it with status 130 and no output file.
#include "../support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lexomira {
namespace {

// Documents of plain text, enough that reading them one by one takes a while.
void writeDocuments(const QString& folder, int count)
{
    static const char* const words[]
        = { "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta" };
    for (int d = 0; d < count; ++d) {
        QByteArray text;
        unsigned state = unsigned(d) * 2654435761U + 1;
        for (int w = 0; w < 6000; ++w) {
            state = state * 1103515245U + 12345U;
            text += words[(state >> 16) % 8];
            text += w % 40 == 39 ? '\n' : ' ';
        }
        ASSERT_TRUE(test::writeFile(QStringLiteral("%1/d%2.doc").arg(folder).arg(d), text));
    }
}

struct Child {
    pid_t pid = -1;
};

// Starts lexomira-count with args, its standard error on errFd and its standard output on outFd
// (discarded when -1); `temporary` as its TMPDIR when given.
Child start(const std::vector<std::string>& args, int errFd, int outFd = -1, const QString& temporary = {})
{
    const std::string program = (test::binaryDir() + QStringLiteral("/lexomira-count")).toStdString();
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        if (temporary.isEmpty() || std::string_view(*variable).substr(0, 7) != "TMPDIR=")
            variables.emplace_back(*variable);
    }
    if (!temporary.isEmpty())
        variables.push_back("TMPDIR=" + temporary.toStdString());
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd < 0)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    Child child;
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

int waitForExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

// Reads from fd until `wanted` appears, the other end closes or a minute passes; what was read.
std::string readUntil(int fd, const std::string& wanted)
{
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (seen.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd ready { fd, POLLIN, 0 };
        if (poll(&ready, 1, 100) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, std::size_t(n));
    }
    return seen;
}

TEST(Interrupt, CtrlCEndsTheRunWith130AndNoOutputFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString documents = folder.filePath(QStringLiteral("documents"));
    writeDocuments(documents, 300);
    const QString output = folder.filePath(QStringLiteral("out/rows.tsv"));
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("out"))));

    // Standard error on a terminal, so that the progress tells when the documents are being read.
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const Child child = start(
        { "--jobs", "1", "--lengths", "2 3", "--output", output.toStdString(), documents.toStdString() },
        slave);
    close(slave);
    ASSERT_GT(child.pid, 0);
    const std::string before = readUntil(master, "Reading documents: 0 of 300 read, 0:0");
    ASSERT_NE(before.find("Reading documents: 0 of 300 read, 0:0"), std::string::npos) << before;
    kill(child.pid, SIGINT);
    const int status = waitForExit(child.pid);
    const std::string after = readUntil(master, "interrupted\r\n");
    close(master);

    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(after.find("lexomira-count: interrupted"), std::string::npos) << after;
    // The readers stopped: reading all the documents takes far longer than the signal needs.
    EXPECT_EQ(after.find("Counting phrases"), std::string::npos) << after;
    // Neither the output file nor a temporary one beside it.
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("out")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

TEST(Interrupt, NoProgressWhenStandardErrorIsNotATerminal)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString documents = folder.filePath(QStringLiteral("documents"));
    writeDocuments(documents, 3);
    const QString errPath = folder.filePath(QStringLiteral("err.txt"));
    const int err = open(errPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(err, 0);
    const QString output = folder.filePath(QStringLiteral("rows.tsv"));
    const Child child = start({ "--output", output.toStdString(), documents.toStdString() }, err);
    close(err);
    ASSERT_GT(child.pid, 0);
    const int status = waitForExit(child.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::readFile(errPath), "");
    EXPECT_NE(test::readFile(output).find("phrase\twords\tfrequency\n"), std::string::npos);
}

// SIGTERM and SIGHUP stop the run as Ctrl+C does, with their own status; the workbook being made, the
// pass files and the target are all left as they were.
TEST(Interrupt, TerminationSignalsEndTheRunWithTheirStatusAndLeaveNothing)
{
    const struct {
        int signal;
        int status;
    } cases[] = { { SIGINT, 130 }, { SIGTERM, 143 }, { SIGHUP, 129 } };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString documents = folder.filePath(QStringLiteral("documents"));
    writeDocuments(documents, 300);
    const QString out = folder.filePath(QStringLiteral("out"));
    const QString temporary = folder.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(test::writeFile(out + QStringLiteral("/rows.xlsx"), "old"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        const Child child
            = start({ "--jobs", "1", "--output", (out + QStringLiteral("/rows.xlsx")).toStdString(),
                        documents.toStdString() },
                slave, -1, temporary);
        close(slave);
        ASSERT_GT(child.pid, 0);
        const std::string before = readUntil(master, "Reading documents: 0 of 300 read, 0:0");
        kill(child.pid, c.signal);
        const int status = waitForExit(child.pid);
        const std::string after = readUntil(master, "interrupted\r\n");
        close(master);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_NE(after.find("lexomira-count: interrupted"), std::string::npos) << after;
        EXPECT_EQ(entriesOf(out), QStringList({ "rows.xlsx" }));
        EXPECT_EQ(test::readFile(out + QStringLiteral("/rows.xlsx")), "old");
        EXPECT_EQ(entriesOf(temporary), QStringList());
    }
}

// A reader that closes the pipe early ends the output: status 0, no message, and the workbook made in
// the temporary folder is gone.
TEST(Interrupt, AClosedPipeEndsTheOutputAndLeavesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString documents = folder.filePath(QStringLiteral("documents"));
    writeDocuments(documents, 20);
    const QString temporary = folder.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    const QString errPath = folder.filePath(QStringLiteral("err.txt"));
    for (const char* format : { "xlsx", "tsv" }) {
        SCOPED_TRACE(format);
        const int err = open(errPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(err, 0);
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0); // the child holds the writing end only
        const Child child = start(
            { "--format", format, "--lengths", "1,2,3,4", "--min-frequency", "1", documents.toStdString() },
            err, ends[1], temporary);
        close(err);
        close(ends[1]);
        ASSERT_GT(child.pid, 0);
        char first[100];
        EXPECT_EQ(read(ends[0], first, sizeof first), ssize_t(sizeof first));
        close(ends[0]);
        const int status = waitForExit(child.pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(test::readFile(errPath), "");
        EXPECT_EQ(entriesOf(temporary), QStringList());
    }
}

// What a killed run left (a pass folder, a workbook in the temporary folder, a file beside the target)
// is removed by the next run; the files of a running process stay.
TEST(Interrupt, TheNextRunRemovesWhatAKilledOneLeft)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString documents = folder.filePath(QStringLiteral("documents"));
    writeDocuments(documents, 2);
    const QString temporary = folder.filePath(QStringLiteral("tmp"));
    const QString out = folder.filePath(QStringLiteral("out"));
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    waitForExit(ended);
    const QString running = QString::number(getpid());
    for (const QString& name :
        { QStringLiteral("%1/lexomira-count-%2-AbCdEf/pass-1.rows").arg(temporary).arg(ended),
            QStringLiteral("%1/lexomira-count-%2-0.xlsx").arg(temporary).arg(ended),
            QStringLiteral("%1/lexomira-count-%2-0.xlsx").arg(temporary, running),
            QStringLiteral("%1/.lexomira-%2-0.tsv").arg(out).arg(ended) })
        ASSERT_TRUE(test::writeFile(name, "left"));

    const int err = open("/dev/null", O_WRONLY);
    const Child child
        = start({ "--output", (out + QStringLiteral("/rows.tsv")).toStdString(), documents.toStdString() },
            err, -1, temporary);
    close(err);
    ASSERT_GT(child.pid, 0);
    const int status = waitForExit(child.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(entriesOf(temporary), QStringList({ QStringLiteral("lexomira-count-%1-0.xlsx").arg(running) }));
    EXPECT_EQ(entriesOf(out), QStringList({ "rows.tsv" }));
}

// Ctrl+C while the workbook is packed (after its last row): the old file stays and the temporary file
// beside it is removed.
TEST(Interrupt, CtrlCWhileAWorkbookIsPackedKeepsTheOldFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Many distinct phrases, so that packing the workbook takes a while.
    QByteArray text;
    unsigned state = 1;
    for (int w = 0; w < 400000; ++w) {
        state = state * 1103515245U + 12345U;
        text += 'w' + QByteArray::number((state >> 8) % 200000) + ' ';
    }
    ASSERT_TRUE(test::writeFile(folder.filePath(QStringLiteral("words.txt")), text));
    const QString out = folder.filePath(QStringLiteral("out"));
    ASSERT_TRUE(test::writeFile(out + QStringLiteral("/rows.xlsx"), "old"));
    const int err = open("/dev/null", O_WRONLY);
    const Child child
        = start({ "--min-frequency", "1", "--output", (out + QStringLiteral("/rows.xlsx")).toStdString(),
                    folder.filePath(QStringLiteral("words.txt")).toStdString() },
            err);
    close(err);
    ASSERT_GT(child.pid, 0);
    // The temporary file is made empty before the rows; the library fills it when it packs.
    const QByteArray temporary
        = QFile::encodeName(QStringLiteral("%1/.lexomira-%2-0.xlsx").arg(out).arg(child.pid));
    bool packing = false;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!packing && std::chrono::steady_clock::now() < deadline
        && waitpid(child.pid, &status, WNOHANG) == 0) {
        struct stat info { };
        packing = stat(temporary.constData(), &info) == 0 && info.st_size > 0;
        if (!packing)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(packing) << "the workbook was never seen being packed";
    kill(child.pid, SIGINT);
    status = waitForExit(child.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(test::readFile(out + QStringLiteral("/rows.xlsx")), "old");
    EXPECT_EQ(entriesOf(out), QStringList({ "rows.xlsx" }));
}

} // namespace
} // namespace lexomira
