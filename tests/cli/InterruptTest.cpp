// lexomira-count as a separate process: its progress on standard error only when that is a terminal,
// and Ctrl+C (SIGINT) in the middle of a run ending it with status 130 and no output file.
#include "../support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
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

// Starts lexomira-count with args, its standard error on errFd and its standard output discarded.
Child start(const std::vector<std::string>& args, int errFd)
{
    const std::string program = (test::binaryDir() + QStringLiteral("/lexomira-count")).toStdString();
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    Child child;
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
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

} // namespace
} // namespace lexomira
