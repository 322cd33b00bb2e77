// The counting command without a window: its refusals in their order, a run from start to "Done.", the
// reports of failures, and what stopping and closing leave behind.

#include "CommandFakes.h"

#include "filelist/DocumentListModel.h"
#include "results/ResultsModel.h"
#include "shell/commands/CountingCommand.h"
#include "shell/commands/ErrorReport.h"
#include "shell/commands/PhraseLengthChoice.h"
#include "shell/commands/SettingsStore.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace lexomira {
namespace {

// Each test gets a fresh command wired to fakes. The display's callbacks append short words to
// `shown`, so a test checks the order of what the command showed as one list. `summaries` keeps
// every run summary, and `ended` counts the countingEnded signals.
class CountingCommandTest : public ::testing::Test {
protected:
    CountingCommandTest()
    {
        test::ensureCoreApplication();
        CountingDisplay display;
        // Records the number of documents the run begins with: two listed documents give "started
        // 2".
        display.runStarted = [this](std::size_t n) { shown.append(QStringLiteral("started %1").arg(n)); };
        display.showProgress = [](const CountProgress&) {};
        // Only the Filling phase is recorded, so the expected lists hold "filling" and no other
        // phase.
        display.showPhase = [this](CountPhase phase) {
            if (phase == CountPhase::Filling)
                shown.append(QStringLiteral("filling"));
        };
        display.stopRequested = [this] { shown.append(QStringLiteral("stop asked")); };
        // N is read plus failed: one document read and one that failed give "ended after 2"; a
        // stopped run gives "stopped after N".
        display.runEnded = [this](const RunSummary& summary) {
            shown.append(QStringLiteral("%1 after %2")
                             .arg(summary.stopped ? "stopped" : "ended")
                             .arg(summary.read + summary.failed));
            summaries.push_back(summary);
        };
        display.showBusyPointer = [this] { shown.append(QStringLiteral("busy pointer")); };
        display.showDefaultPointer = [this] { shown.append(QStringLiteral("default pointer")); };
        // The command gets pointers to the reader, prompter and settings. Those members are
        // declared before `command`, so they are built before it and destroyed after it.
        command
            = std::make_unique<CountingCommand>(CountingCommand::Services { &reader, &prompter, &settings },
                documents, lengths, results, window.hooks(), std::move(display));
        QObject::connect(command.get(), &CountingCommand::countingEnded, [this] { ++ended; });
        // /a.doc holds the same line twice, split by a carriage return. Any path missing from this
        // table reads as NotFound, which is how "/missing.doc" fails.
        reader.texts = { { "/a.doc", "one two three\rone two three" }, { "/b.doc", "one two" } };
        lengths.setMoreText(QString()); // as restored from a fresh store
    }

    // Starts a run and waits for its end.
    void count()
    {
        // Keeps the count from before the start and processes events until countingEnded raises
        // it; WaitForMoreEvents blocks instead of spinning. A run that never ends keeps this loop
        // going.
        const int before = ended;
        command->startCounting();
        while (ended == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QStringList rows() const
    {
        QStringList all;
        // Joins the trimmed text of column 0 and column 2 with '|', giving rows such as "two
        // three|2".
        for (int row = 0; row < results.rowCount(); ++row)
            all.append(results.cellText(row, 0).trimmed() + '|' + results.cellText(row, 2));
        return all;
    }

    QTemporaryDir dir;
    // The settings file lives in this test's own temporary folder, so lengths kept by one test
    // never reach another. It is declared before `lengths`, which is built over it.
    SettingsStore settings { dir.filePath(QStringLiteral("Varnholt.ini")) };
    test::HoldingReader reader;
    test::FakePrompter prompter;
    test::FakeCommandWindow window;
    DocumentListModel documents;
    PhraseLengthChoice lengths { settings };
    ResultsModel results;
    QStringList shown;
    std::vector<RunSummary> summaries;
    int ended = 0;
    std::unique_ptr<CountingCommand> command;
};

TEST_F(CountingCommandTest, ARunCountsTheListedDocumentsAndEndsWithDone)
{
    documents.add(QStringList { "/a.doc", "/b.doc" });
    lengths.setMoreText(QStringLiteral("2"));

    count();

    // With length 2 typed, "one two" occurs twice in /a.doc and once in /b.doc, giving "one
    // two|3"; "two three" occurs only in /a.doc, twice.
    EXPECT_EQ(rows(), QStringList({ "two three|2", "one two|3" }));
    EXPECT_EQ(shown, QStringList({ "busy pointer", "started 2", "filling", "ended after 2" }));
    // "Done." is a plain message: no icon and not a question.
    EXPECT_EQ(prompter.shown, std::vector<test::ShownBox>({ { "Lexomira", "Done." } }));
    EXPECT_EQ(window.busy, 0);
    // The window's busy pointer was taken once and given back.
    EXPECT_EQ(window.busyBegun, 1);
    EXPECT_EQ(ended, 1);
}

TEST_F(CountingCommandTest, RefusalsComeInTheirOrderAndLeaveTheRowsAsTheyWere)
{
    // A first run fills the rows, so each refusal below can be seen leaving them as they were.
    documents.add(QStringLiteral("/a.doc"));
    lengths.setChecked(0, true);
    count();
    const QStringList before = rows();
    ASSERT_FALSE(before.isEmpty());
    // With this length unchecked and nothing typed, no length is chosen.
    lengths.setChecked(0, false);
    struct Case {
        const char* rule;
        bool wordOpen;
        bool answer;
        bool withDocuments;
        std::vector<test::ShownBox> boxes;
        QStringList shown;
    };
    const QString wordOpen = QStringLiteral(
        "Word may be open. It is recommended that you close Word first. Use Ctrl+Alt+Del > Task Manager > "
        "WINWORD.EXE if necessary.\r\n\r\nWould you like to proceed anyway?");
    const Case cases[] = {
        { "the answer No ends the run before anything is checked", true, false, false,
            { { "Lexomira", wordOpen, Prompter::Icon::None, true } }, {} },
        { "documents are checked before lengths", false, true, false, { { "Lexomira", "No files added." } },
            {} },
        { "the answer Yes goes on to the checks", true, true, true,
            { { "Lexomira", wordOpen, Prompter::Icon::None, true },
                { "Lexomira", "You forgot to select number of phrases." } },
            { "default pointer" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        prompter.shown.clear();
        shown.clear();
        // A running outside application makes the command ask its Yes/No question first.
        reader.outsideApplicationRunning = c.wordOpen;
        prompter.answers = { c.answer };
        documents.clear();
        if (c.withDocuments)
            documents.add(QStringLiteral("/a.doc"));
        const int endedBefore = ended;
        command->startCounting();
        EXPECT_EQ(prompter.shown, c.boxes);
        EXPECT_EQ(shown, c.shown);
        // A refused start still emits countingEnded once.
        EXPECT_EQ(ended, endedBefore + 1);
        EXPECT_EQ(window.busy, 0);
        // Both counts stay where the first run left them: no refused start takes the window's busy
        // pointer or reads a document.
        EXPECT_EQ(window.busyBegun, 1);
        EXPECT_EQ(reader.pathsRead().size(), 1);
        EXPECT_EQ(rows(), before);
    }
}

TEST_F(CountingCommandTest, TypedLengthsAreReadUnderTheBusyPointerAndASecondStartIsIgnored)
{
    documents.add(QStringLiteral("/a.doc"));
    // Typed lengths that are not numbers are refused. They are read between the busy and default
    // pointers, and no run starts.
    lengths.setMoreText(QStringLiteral("x, y"));
    command->startCounting();
    EXPECT_EQ(shown, QStringList({ "busy pointer", "default pointer" }));

    lengths.setMoreText(QString());
    lengths.setChecked(1, true);
    shown.clear();
    // The held reader keeps the run going, so the second start comes while it runs and leaves no
    // trace: "started 1" appears once.
    reader.hold();
    command->startCounting();
    command->startCounting();
    reader.waitForReads(1);
    reader.release();
    // Two ends: one from the refused start at the top of this test and one from this run.
    while (ended < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(shown, QStringList({ "started 1", "filling", "ended after 1" }));
    // The phrase occurs once on each line of /a.doc.
    EXPECT_EQ(rows(), QStringList { "one two three|2" });
}

TEST_F(CountingCommandTest, FailuresAreReportedAndTheRunStillEndsWithDone)
{
    // "/missing.doc" is not in the reader's table, so its read fails.
    documents.add(QStringList { "/missing.doc", "/a.doc" });
    lengths.setChecked(0, true);

    count();

    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].caption, "Application Error");
    EXPECT_TRUE(prompter.shown[0].text.startsWith("The document \"/missing.doc\" cannot be opened: "));
    EXPECT_TRUE(
        prompter.shown[0].text.contains(errorLocation("Word1", "ReturnDocumentString") + "at line 106"));
    EXPECT_EQ(prompter.shown[1].text, "Done.");
    EXPECT_EQ(rows(), QStringList({ "one two|2", "two three|2" }));
    // The document that failed is counted as such, not as read.
    ASSERT_EQ(summaries.size(), 1u);
    // The summary counts 1 document read and 1 failed out of 2.
    EXPECT_TRUE(describeRunSummary(summaries[0])
                    .startsWith("Done: 2 phrases from 1 of 2 documents read, 1 could not be read, in 0:0"));

    // Every read now throws std::bad_alloc. The failure is reported, "Done." still follows, and no
    // rows are listed.
    reader.outOfMemory = true;
    prompter.shown.clear();
    count();
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Out of memory"));
    EXPECT_TRUE(prompter.shown[0].text.contains(formLocation("PushButton7_Click") + "at line 164"));
    EXPECT_EQ(prompter.shown[1].text, "Done.");
    EXPECT_EQ(results.rowCount(), 0);
}

// The summary's time is the count's: the time an error box stays open is left out.
TEST_F(CountingCommandTest, TheTimeLeavesOutTheErrorBoxes)
{
    documents.add(QStringList { "/missing.doc", "/a.doc" });
    lengths.setChecked(0, true);
    // Each error box sleeps this long while open; the whole count takes at least that long, yet
    // the summary's time stays below it.
    constexpr qint64 boxOpen = 3000;
    prompter.onMessage = [&] {
        if (prompter.shown.back().caption == "Application Error")
            QThread::msleep(boxOpen);
    };
    QElapsedTimer clock;
    clock.start();
    count();
    ASSERT_GE(clock.elapsed(), boxOpen);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_LT(summaries[0].elapsedMilliseconds, boxOpen);
    EXPECT_EQ(summaries[0].read, 1u);
    EXPECT_EQ(summaries[0].failed, 1u);
    EXPECT_EQ(summaries[0].phrases, 2u);
}

TEST_F(CountingCommandTest, AStoppedRunListsNothingAndAClosedOneSaysNothing)
{
    documents.add(QStringList { "/a.doc", "/b.doc" });
    lengths.setChecked(0, true);
    reader.hold();
    // Stopping with nothing running records nothing.
    command->stopCounting(); // nothing runs: nothing to stop
    EXPECT_TRUE(shown.isEmpty());
    command->startCounting();
    // Waiting for a read to begin makes the stop come in the middle of a run.
    reader.waitForReads(1);
    command->stopCounting();
    // Releasing lets the held reads finish.
    reader.release();
    while (ended < 1)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The documents being read when Stop came are finished: one or both, as the threads went.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.mid(0, 2), QStringList({ "started 2", "stop asked" }));
    EXPECT_TRUE(shown[2] == "stopped after 1" || shown[2] == "stopped after 2") << shown[2].toStdString();
    EXPECT_TRUE(prompter.shown.empty());
    // A stopped run shows no "Done." and lists no rows.
    EXPECT_EQ(results.rowCount(), 0);
    EXPECT_EQ(window.busy, 0);

    shown.clear();
    reader.hold();
    command->startCounting();
    // Both documents are being read when the command is closed.
    reader.waitForReads(2);
    command->close();
    reader.release();
    while (ended < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // After close the command records neither a stop nor an end and shows no box, though
    // countingEnded still arrives.
    EXPECT_EQ(shown, QStringList { "started 2" });
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(window.busy, 0);
}

} // namespace
} // namespace lexomira
