/*
 * Tests runCommandLine against a FakeReader that maps document paths to text. Each run gets its
 * standard output and error captured in temporary files. Tests check the exact output text, the
 * exit status and the messages. Status 0 is success, 2 is a usage error, and 1 is a failure such
 * as an unreadable document, a failed write or running out of memory. Other tests build real
 * folders, symbolic links and devices in temporary directories to check output files, and one test
 * forks a child under an address-space cap.
 */
#include "../support/FakeReader.h"
#include "../support/TestFiles.h"
#include "../support/WorkbookReader.h"

#include "cli/CommandLine.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lexomira {
namespace {

// Holds what one run produced: the exit status and all the text written to each stream.
struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
};

// Each call opens fresh temporary files, so no two runs share output. Both files are read back
// only after runCommandLine has returned. An empty samples argument means no samples folder is
// given.
Outcome run(
    const std::vector<std::string>& args, const DocumentReader& reader, const std::string& samples = "")
{
    CommandLineStreams streams;
    streams.out = std::tmpfile();
    streams.err = std::tmpfile();
    Outcome outcome;
    outcome.status = runCommandLine(args, reader, samples, streams);
    outcome.out = test::readAndClose(streams.out);
    outcome.err = test::readAndClose(streams.err);
    return outcome;
}

// In a, "\r" separates paragraphs; in b, "\t" separates words. "The", "the" and "THE" are expected
// to count as one word. So "the cat" occurs 2 times in a ("The cat", "the cat sat.") and 1 time in
// b, giving frequency 3. "the cat," occurs once and stays a separate phrase.
test::FakeReader twoDocuments()
{
    test::FakeReader reader;
    reader.texts.insert("a.docx", "The cat sat.\rthe cat, the cat sat.");
    reader.texts.insert("b.docx", "THE CAT\tSAT. on");
    return reader;
}

TEST(CommandLine, Formats)
{
    const test::FakeReader reader = twoDocuments();
    // With no options the rows hold two-word phrases that occur at least twice: "sat. on"
    // (frequency 1) is dropped, while the a-only run keeps rows of frequency 2. Aligned output has
    // no header and pads each phrase after a leading space, so it prints nothing at all when no
    // row passes --min-frequency 5. Trimming punctuation merges "the cat," into "the cat", giving
    // 2 + 1 + 1 = 4.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        // "cat," is a word of its own: punctuation stays with the word it touches.
        { { "a.docx", "b.docx" }, "phrase\twords\tfrequency\ncat sat.\t2\t3\nthe cat\t2\t3\n" },
        { { "--lengths", "3,2", "a.docx", "b.docx" },
            "phrase\twords\tfrequency\ncat sat.\t2\t3\nthe cat\t2\t3\nthe cat sat.\t3\t3\n" },
        { { "--lengths=2", "--format", "csv", "a.docx", "b.docx" },
            "phrase,words,frequency\r\ncat sat.,2,3\r\nthe cat,2,3\r\n" },
        { { "--format=json", "a.docx", "b.docx" },
            "{\"documents\": 2, \"rows\": [{\"phrase\": \"cat sat.\", \"words\": 2, \"frequency\": 3}, "
            "{\"phrase\": \"the cat\", \"words\": 2, \"frequency\": 3}]}\n" },
        { { "--format", "aligned", "--lengths", "2 3", "a.docx", "b.docx" },
            " cat sat.    \t2\t3\r\n the cat     \t2\t3\r\n the cat sat.\t3\t3\r\n" },
        { { "--format", "aligned", "--min-frequency", "5", "a.docx", "b.docx" }, "" },
        { { "--min-frequency", "1", "--lengths", "1", "b.docx" },
            "phrase\twords\tfrequency\ncat\t1\t1\non\t1\t1\nsat.\t1\t1\nthe\t1\t1\n" },
        { { "--jobs", "1", "--", "a.docx" }, "phrase\twords\tfrequency\ncat sat.\t2\t2\nthe cat\t2\t2\n" },
        // Range: the number of documents a phrase occurs in; "cat, the" and "the cat," occur in a only.
        { { "--range", "a.docx", "b.docx" },
            "phrase\twords\tfrequency\trange\ncat sat.\t2\t3\t2\nthe cat\t2\t3\t2\n" },
        { { "--min-frequency", "1", "--range", "--format", "csv", "a.docx" },
            "phrase,words,frequency,range\r\n\"cat, the\",2,1,1\r\n\"the cat,\",2,1,1\r\ncat "
            "sat.,2,2,1\r\nthe cat,2,2,1\r\n" },
        { { "--range", "--format=json", "b.docx", "a.docx" },
            "{\"documents\": 2, \"rows\": [{\"phrase\": \"cat sat.\", \"words\": 2, \"frequency\": 3, "
            "\"range\": 2}, "
            "{\"phrase\": \"the cat\", \"words\": 2, \"frequency\": 3, \"range\": 2}]}\n" },
        { { "--min-frequency", "1", "--min-range", "2", "a.docx", "b.docx" },
            "phrase\twords\tfrequency\ncat sat.\t2\t3\nthe cat\t2\t3\n" },
        // Every occurrence in document-list order, the context within the paragraph.
        { { "--kwic", "The  CAT", "a.docx", "b.docx" },
            "document\tleft\tphrase\tright\na.docx\t\tthe cat\tsat.\na.docx\tthe cat,\tthe cat\tsat.\n"
            "b.docx\t\tthe cat\tsat. on\n" },
        { { "--kwic", "cat dog", "a.docx" }, "document\tleft\tphrase\tright\n" },
        // Longest only: both pairs lie inside "the cat sat.", met as often.
        { { "--lengths", "2,3", "--longest", "a.docx", "b.docx" },
            "phrase\twords\tfrequency\nthe cat sat.\t3\t3\n" },
        { { "--trim-punctuation", "a.docx", "b.docx" },
            "phrase\twords\tfrequency\ncat sat\t2\t3\nthe cat\t2\t4\n" },
        { { "--trim-punctuation", "--kwic", "cat,", "b.docx" },
            "document\tleft\tphrase\tright\nb.docx\tthe\tcat\tsat on\n" },
        // Passages: "the cat" is followed by "sat." wherever it is a passage's start, so it is none.
        { { "--passages", "--min-words", "2", "a.docx", "b.docx" },
            "phrase\twords\tfrequency\trange\nthe cat sat.\t3\t3\t2\n" },
        { { "--passages", "--min-words=2", "--format", "csv", "b.docx", "a.docx" },
            "phrase,words,frequency,range\r\nthe cat sat.,3,3,2\r\n" },
        { { "--passages", "a.docx", "b.docx" }, "phrase\twords\tfrequency\trange\n" },
    };
    // The first argument labels failing cases. Every case must succeed and must leave standard
    // error empty.
    for (const auto& c : cases) {
        const Outcome outcome = run(c.args, reader);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.out) << c.args.front();
        EXPECT_EQ(outcome.err, "");
    }
}

// Each case must end with status 2, print nothing on standard output and show the usage text. The
// cases cover an option missing its value at the end, --min-words without --passages, --passages
// combined with --lengths, --longest or --kwic, --kwic with csv, and output names whose extension
// is unknown or absent.
TEST(CommandLine, UsageErrors)
{
    const test::FakeReader reader = twoDocuments();
    const std::vector<std::vector<std::string>> cases = {
        { "--format", "xml", "a.docx" },
        { "--lengths", "x, y", "a.docx" },
        { "--min-frequency", "0", "a.docx" },
        { "--jobs", "many", "a.docx" },
        { "--colour", "a.docx" },
        { "a.docx", "--lengths" },
        { "--output", "rows.ods", "a.docx" },
        { "--output", "rows", "a.docx" },
        { "--output=", "a.docx" },
        { "--min-range", "0", "a.docx" },
        { "--kwic", "the cat", "--format", "csv", "a.docx" },
        { "a.docx", "--kwic" },
        { "--memory-limit", "lots", "a.docx" },
        { "--memory-limit=100K", "a.docx" },
        { "--memory-limit", "-2G", "a.docx" },
        { "--min-words", "3", "a.docx" },
        { "--passages", "--min-words", "0", "a.docx" },
        { "--passages", "--lengths", "3", "a.docx" },
        { "--passages", "--longest", "a.docx" },
        { "--passages", "--kwic", "the cat", "a.docx" },
    };
    for (const auto& args : cases) {
        const Outcome outcome = run(args, reader);
        EXPECT_EQ(outcome.status, 2) << args.front();
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("usage: lexomira-count"), std::string::npos) << outcome.err;
    }
}

// 2^64 overflows 64 bits but is still reported as too large rather than as no size. Sizes below 1M
// and non-sizes share one message.
TEST(CommandLine, AMemoryLimitThatIsNoSizeOrTooLargeSaysWhich)
{
    const test::FakeReader reader = twoDocuments();
    const struct {
        const char* limit;
        const char* message;
    } cases[] = {
        { "1P", "--memory-limit 1P is too large: at most 128T\n" },
        { "18446744073709551616", "--memory-limit 18446744073709551616 is too large: at most 128T\n" },
        { "129T", "--memory-limit 129T is too large: at most 128T\n" },
        { "100K", "--memory-limit needs a size of at least 1M, such as 512M or 2G\n" },
        { "lots", "--memory-limit needs a size of at least 1M, such as 512M or 2G\n" },
    };
    for (const auto& c : cases) {
        const Outcome outcome = run({ "--memory-limit", c.limit, "a.docx" }, reader);
        EXPECT_EQ(outcome.status, 2) << c.limit;
        // The specific message comes before the usage text, so only the part before "usage:" is
        // compared.
        EXPECT_EQ(
            outcome.err.substr(0, outcome.err.find("usage:")), std::string("lexomira-count: ") + c.message);
    }
    // 128T itself is accepted.
    EXPECT_EQ(run({ "--memory-limit", "128T", "--lengths", "1", "a.docx" }, reader).status, 0);
}

// Limits in mebibytes, a fraction with a lower-case unit, and an "MiB" suffix are all accepted.
// None of them may change the rows; the only difference allowed is a notice on standard error.
TEST(CommandLine, MemoryLimitBelowWhatTheWordsNeedGivesTheSameRowsAndSaysSo)
{
    const test::FakeReader reader = twoDocuments();
    const Outcome unbounded
        = run({ "--lengths", "1,2,3", "--min-frequency", "1", "a.docx", "b.docx" }, reader);
    for (const char* limit : { "1M", "1.5m", "2MiB" }) {
        const Outcome bounded = run(
            { "--memory-limit", limit, "--lengths", "1,2,3", "--min-frequency", "1", "a.docx", "b.docx" },
            reader);
        EXPECT_EQ(bounded.status, 0) << bounded.err;
        EXPECT_EQ(bounded.out, unbounded.out) << limit;
        EXPECT_NE(bounded.err.find("the memory limit"), std::string::npos) << bounded.err;
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) // they reserve address space up front
// Under an address-space cap the count runs out of memory: one message naming the option to set, exit
// status 1, no crash and no line per document.
TEST(CommandLine, OutOfMemoryEndsTheCountWithOneMessage)
{
    test::FakeReader reader;
    QString text;
    // Each word "wN " is at most 9 characters, so 4,000,000 of them fit in the 40,000,000 reserved
    // characters.
    text.reserve(40'000'000);
    for (int i = 0; i < 4'000'000; ++i)
        text += QStringLiteral("w%1 ").arg(i); // distinct words: the word table grows past the cap
    reader.texts.insert("big.docx", text);
    std::vector<std::string> args = { "--jobs", "1" };
    // The same large document is listed 50 times and counted by one job.
    for (int i = 0; i < 50; ++i)
        args.push_back("big.docx");

    // The error file is opened before the fork, so the parent can read what the child wrote.
    // Flushing every stream first keeps buffered output from being written twice, once by each
    // process.
    std::FILE* err = std::tmpfile();
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child caps its address space at its current size plus 64 MiB. The first field of
    // /proc/self/statm is that size in pages, so 50,000 pages of 4096 bytes give about 205 MB plus
    // 67,108,864 bytes.
    if (child == 0) {
        rlimit cap {};
        getrlimit(RLIMIT_AS, &cap);
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        unsigned long long pages = 0;
        // Exit status 99 makes the parent's check for status 1 fail when the size cannot be read.
        if (statm == nullptr || std::fscanf(statm, "%llu", &pages) != 1)
            _exit(99);
        std::fclose(statm);
        cap.rlim_cur = rlim_t(pages * std::uint64_t(sysconf(_SC_PAGESIZE)) + (64U << 20));
        setrlimit(RLIMIT_AS, &cap);
        CommandLineStreams streams;
        streams.out = std::fopen("/dev/null", "w");
        streams.err = err;
        const int status = runCommandLine(args, reader, "", streams);
        // _exit does not flush stdio buffers, so the error stream is flushed by hand first. _exit
        // also keeps the child from running the test framework's exit handlers.
        std::fflush(err);
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string message = test::readAndClose(err);
    // A status ended by a signal means the count crashed instead of reporting. Exactly one newline
    // means one message line, not one per document.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << message;
    EXPECT_EQ(WEXITSTATUS(status), 1) << message;
    EXPECT_NE(message.find("out of memory"), std::string::npos) << message;
    EXPECT_NE(message.find("--memory-limit "), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}
#endif

TEST(CommandLine, OutputFilesInEveryFormat)
{
    const test::FakeReader reader = twoDocuments();
    QTemporaryDir folder;
    // Builds a path inside the temporary folder, which is removed with its contents when the test
    // ends.
    const auto target
        = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); };
    // Each file holds exactly what standard output gets for the same format.
    const struct {
        const char* name;
        std::vector<std::string> formatArgs;
    } cases[] = {
        { "r.tsv", { "--format", "tsv" } }, { "r.csv", { "--format", "csv" } },
        { "r.json", { "--format", "json" } }, { "r.txt", { "--format", "text" } },
        { "R.TXT", { "--format", "text" } },
        { "aligned.tsv", { "--format", "aligned" } }, // --format wins over the extension
    };
    // The extension chooses the format without regard to case, as "R.TXT" shows. Only the
    // "aligned.tsv" case also passes --format, to show that the option overrides the extension.
    for (const auto& c : cases) {
        std::vector<std::string> toFile = { "--output", target(c.name), "a.docx", "b.docx" };
        if (std::string(c.name) == "aligned.tsv")
            toFile.insert(toFile.begin(), c.formatArgs.begin(), c.formatArgs.end());
        std::vector<std::string> toStdout = c.formatArgs;
        toStdout.insert(toStdout.end(), { "a.docx", "b.docx" });
        const Outcome written = run(toFile, reader);
        const Outcome printed = run(toStdout, reader);
        EXPECT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(written.out, "");
        EXPECT_EQ(test::readFile(QString::fromStdString(target(c.name))), printed.out) << c.name;
    }
    // The text format writes only the phrases, each after a leading space, with CRLF line ends.
    EXPECT_EQ(test::readFile(QString::fromStdString(target("r.txt"))), " cat sat.\r\n the cat\r\n");

    // The workbook: every row filled, since there are no check boxes.
    const Outcome workbook
        = run({ "--lengths", "2,3", "--output", target("r.xlsx"), "a.docx", "b.docx" }, reader);
    EXPECT_EQ(workbook.status, 0) << workbook.err;
    const auto read = test::readWorkbook(QString::fromStdString(target("r.xlsx")));
    ASSERT_TRUE(read);
    // A size of 4 together with row key 4 shows the rows are keyed from 1: a header and then three
    // data rows. The last data row is the three-word phrase, written with the same leading space
    // as text output.
    ASSERT_EQ(read->sheets.size(), 1u);
    EXPECT_EQ(read->sheets[0].size(), 4u);
    EXPECT_EQ(read->sheets[0].at(4).at(0), test::text(QStringLiteral(" the cat sat.")));
    EXPECT_EQ(read->sheets[0].at(4).at(1), test::number(3));

    // A failed write names the file and replaces nothing.
    const Outcome failed = run({ "--output", target("gone/r.csv"), "a.docx" }, reader);
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find(target("gone/r.csv")), std::string::npos) << failed.err;
}

// A reader that counts the documents it was asked for.
class CountingReader : public test::FakeReader {
public:
    mutable std::atomic<int> reads { 0 };
    DocumentText read(const QString& path) const override
    {
        ++reads;
        return FakeReader::read(path);
    }
};

// Each bad output is reported before any document is read, as a read count of 0 shows. A name that
// is not UTF-8 is shown with its byte escaped as "\xFF". The existing file must still hold "old"
// afterwards.
TEST(CommandLine, AnOutputThatCannotBeWrittenIsNamedBeforeTheCount)
{
    CountingReader reader;
    reader.texts = twoDocuments().texts;
    QTemporaryDir folder;
    ASSERT_TRUE(test::writeFile(folder.filePath("file"), "old"));
    const std::string root = folder.path().toStdString();
    const struct {
        std::string output;
        std::string reason;
    } cases[] = {
        { root, "Is a directory" },
        { root + "/missing/rows.tsv", "No such file or directory" },
        { root + "/file/rows.xlsx", "Not a directory" },
        { "x\xff.tsv", "the name is not valid UTF-8" },
    };
    for (const auto& c : cases) {
        // Text output and the workbook must both check the target before counting.
        for (const char* format : { "tsv", "xlsx" }) {
            const Outcome outcome
                = run({ "--format", format, "--output", c.output, "a.docx", "b.docx" }, reader);
            EXPECT_EQ(outcome.status, 1);
            const std::string shown = c.output == "x\xff.tsv" ? "x\\xFF.tsv" : c.output;
            EXPECT_EQ(outcome.err, "lexomira-count: cannot write " + shown + ": " + c.reason + "\n");
        }
    }
    EXPECT_EQ(reader.reads.load(), 0);
    EXPECT_EQ(test::readFile(folder.filePath("file")), "old");
}

// A name that is not valid UTF-8 is never taken for the name with U+FFFD in its place.
TEST(CommandLine, ANameThatIsNotUtf8IsRefusedNotReplaced)
{
    test::FakeReader reader = twoDocuments();
    reader.texts.insert(QString::fromUtf8("y\xef\xbf\xbd.doc"), "another another document document");
    QTemporaryDir folder;
    const QString similar = folder.filePath(QString::fromUtf8("x\xef\xbf\xbd.tsv"));
    ASSERT_TRUE(test::writeFile(similar, "old"));

    const Outcome outcome = run({ "y\xff.doc", "a.docx" }, reader);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, run({ "a.docx" }, reader).out);
    EXPECT_EQ(outcome.err, "lexomira-count: y\\xFF.doc: cannot be read: the name is not valid UTF-8\n");

    // The output name differs from the existing file only by its invalid byte. That file must keep
    // "old".
    const Outcome output
        = run({ "--output", (folder.path() + "/x").toStdString() + "\xff.tsv", "a.docx", "b.docx" }, reader);
    EXPECT_EQ(output.status, 1);
    EXPECT_EQ(test::readFile(similar), "old");
}

// Links, devices and a full device in every format: a link keeps being a link, a device is never
// replaced, and a full disk is named once with the system's reason.
TEST(CommandLine, OutputsThroughLinksAndToDevices)
{
    const test::FakeReader reader = twoDocuments();
    QTemporaryDir folder;
    const std::string root = folder.path().toStdString();
    // The links are relative, so they point at files in the same folder that do not exist yet.
    ASSERT_EQ(symlink("real.tsv", (root + "/link.tsv").c_str()), 0);
    ASSERT_EQ(symlink("real.xlsx", (root + "/link.xlsx").c_str()), 0);
    for (const char* format : { "tsv", "xlsx" }) {
        SCOPED_TRACE(format);
        const std::string link = root + "/link." + format;
        const Outcome written = run({ "--output", link, "a.docx", "b.docx" }, reader);
        EXPECT_EQ(written.status, 0) << written.err;
        struct stat info { };
        // lstat does not follow the link, so this checks that the link itself was not replaced by
        // a regular file.
        ASSERT_EQ(lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        const QString real = QString::fromStdString(root + "/real." + format);
        if (std::string(format) == "tsv")
            EXPECT_EQ(test::readFile(real), "phrase\twords\tfrequency\ncat sat.\t2\t3\nthe cat\t2\t3\n");
        else
            EXPECT_TRUE(test::readWorkbook(real));

        const Outcome discarded = run({ "--format", format, "--output", "/dev/null", "a.docx" }, reader);
        EXPECT_EQ(discarded.status, 0) << discarded.err;
        ASSERT_EQ(stat("/dev/null", &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));

        // Writing to /dev/full fails with ENOSPC. The check runs only where that device exists.
        if (stat("/dev/full", &info) == 0 && S_ISCHR(info.st_mode)) {
            const Outcome full = run({ "--format", format, "--output", "/dev/full", "a.docx" }, reader);
            EXPECT_EQ(full.status, 1);
            EXPECT_EQ(full.err, "lexomira-count: cannot write /dev/full: No space left on device\n");
        }
    }
    // Only the two links and their targets may remain, so no temporary or backup files are left
    // behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({ "link.tsv", "link.xlsx", "real.tsv", "real.xlsx" }));
}

TEST(CommandLine, OutOfRangeLengthsAreSkippedWithAWarning)
{
    // Lengths 0 and 40000 fall outside 1 to 32767 and each gets its own warning. The count still
    // runs with length 2 and ends with status 0.
    const Outcome outcome = run({ "--lengths", "0, 2, 40000", "a.docx", "b.docx" }, twoDocuments());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "phrase\twords\tfrequency\ncat sat.\t2\t3\nthe cat\t2\t3\n");
    EXPECT_EQ(outcome.err,
        "lexomira-count: skipping phrase length 0: lengths run from 1 to 32767\n"
        "lexomira-count: skipping phrase length 40000: lengths run from 1 to 32767\n");
}

TEST(CommandLine, UnreadableDocumentIsNamedAndTheOthersCounted)
{
    // The missing document is named and sets status 1. The rows are the same as a count of a and b
    // alone.
    const Outcome outcome = run({ "a.docx", "missing.docx", "b.docx" }, twoDocuments());
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "phrase\twords\tfrequency\ncat sat.\t2\t3\nthe cat\t2\t3\n");
    EXPECT_EQ(outcome.err, "lexomira-count: missing.docx: not found\n");
}

TEST(CommandLine, FoldersAndTheSamplesFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // A "?" is an ordinary character of a folder name; a trash folder is left out.
    for (const char* name : { "/x.docx", "/sub/y.DOC", "/sub/~$y.docx", "/notes.txt", "/Why?/z.docx",
             "/.Trash-1000/files/deleted.docx" })
        ASSERT_TRUE(test::writeFile(root + name, "stand-in"));
    test::FakeReader reader;
    reader.texts.insert(root + "/x.docx", "in the folder");
    reader.texts.insert(root + "/sub/y.DOC", "in the subfolder");
    reader.texts.insert(root + "/sub/~$y.docx", "in the owner file");
    reader.texts.insert(root + "/notes.txt", "in the notes");
    reader.texts.insert(root + "/Why?/z.docx", "in the question");
    reader.texts.insert(root + "/.Trash-1000/files/deleted.docx", "in the trash");

    const Outcome folder = run({ "--format", "json", root.toStdString() }, reader);
    EXPECT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(folder.out,
        "{\"documents\": 3, \"rows\": [{\"phrase\": \"in the\", \"words\": 2, \"frequency\": 3}]}\n");

    // With no document arguments, the samples folder is counted in their place and gives the same
    // output.
    const Outcome samples = run({ "--format", "json" }, reader, root.toStdString());
    EXPECT_EQ(samples.out, folder.out);

    // A samples folder that does not exist is a usage error with status 2.
    const Outcome missing = run({}, reader, (root + "/no-such-folder").toStdString());
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("samples folder"), std::string::npos);
}

TEST(CommandLine, HelpAndVersion)
{
    const test::FakeReader reader;
    const Outcome help = run({ "--help" }, reader);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--min-frequency N"), std::string::npos);
    EXPECT_NE(help.out.find("from 1 to 32767"), std::string::npos);
    const Outcome version = run({ "--version" }, reader);
    EXPECT_EQ(version.status, 0);
    // rfind at position 0 checks that the output begins with the program name.
    EXPECT_EQ(version.out.rfind("lexomira-count ", 0), 0u);
}

} // namespace
} // namespace lexomira
