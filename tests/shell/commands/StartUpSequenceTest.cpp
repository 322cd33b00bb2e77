// The start-up sequence without a window: its steps in order, each failure reported on its own line
// while the rest still runs, and the reader check last.

#include "CommandFakes.h"

#include "shell/commands/ErrorReport.h"
#include "shell/commands/PhraseLengthChoice.h"
#include "shell/commands/SampleFiles.h"
#include "shell/commands/SettingsStore.h"
#include "shell/commands/StartUpSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace lexomira {
namespace {

// The fixture makes a program folder with a sample and a pointer file and stores box 1 as ticked.
// It also fills the services the sequence reads.
class StartUpSequenceTest : public ::testing::Test {
protected:
    StartUpSequenceTest()
    {
        test::ensureCoreApplication();
        QDir(program.path()).mkpath(QStringLiteral("Samples"));
        QFile(program.filePath(QStringLiteral("Samples/a.docx"))).open(QIODevice::WriteOnly);
        QFile(program.filePath(QStringLiteral("HAND-M.CUR"))).open(QIODevice::WriteOnly);
        // Box 1 stands for length 3, which every test then expects restored.
        settings.write("Phrases1", "1");
        services = { &reader, &prompter, &settings, nullptr, {}, program.path() };
    }

    // Every step of the window records its name; the one named `failing` throws instead.
    StartUpWindow window(const QString& failing = {})
    {
        // A step named as failing throws before it is recorded, so the steps list shows exactly
        // which steps ran.
        const auto step = [this, failing](const QString& name) {
            if (name == failing)
                throw std::runtime_error("The step failed");
            steps.append(name);
        };
        StartUpWindow hooks;
        hooks.applySkin = [step] { step("skin"); };
        hooks.loadHandPointer = [step](const QString& path) { step("hand " + QFileInfo(path).fileName()); };
        hooks.setCaption = [step](const QString& title) { step("caption " + title); };
        hooks.setIcon = [step] { step("icon"); };
        hooks.setShortTitle = [step](const QString& title) { step("short title " + title); };
        hooks.setDocumentColumns = [step] { step("document columns"); };
        hooks.setResultColumns = [step] { step("result columns"); };
        return hooks;
    }

    QTemporaryDir program;
    SettingsStore settings { program.filePath(QStringLiteral("Varnholt.ini")) };
    test::HoldingReader reader;
    test::FakePrompter prompter;
    PhraseLengthChoice lengths { settings };
    StartUpServices services;
    QStringList steps;
};

TEST_F(StartUpSequenceTest, StepsRunInOrderAndTheFirstStartRecordsTheSamples)
{
    // True means the window may show.
    EXPECT_TRUE(runStartUp(services, lengths, window()));

    EXPECT_EQ(steps,
        QStringList({ "skin", "hand HAND-M.CUR", "caption Lexomira", "icon", "short title Lexomira",
            "document columns", "result columns" }));
    // The first start stores the sample path scrambled under "Snapshot"; here it is unscrambled
    // with the same key to compare.
    EXPECT_EQ(
        unscrambleText(settings.read("Snapshot"), kSnapshotScrambleKey), program.filePath("Samples/a.docx"));
    EXPECT_EQ(lengths.lengths(), std::vector<int> { 3 });
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(StartUpSequenceTest, AFailingStepIsReportedOnItsLineAndTheNextOneRuns)
{
    const struct {
        const char* step;
        int line;
    } cases[] = { { "skin", 100 }, { "hand HAND-M.CUR", 104 }, { "caption Lexomira", 114 }, { "icon", 116 },
        { "short title Lexomira", 118 }, { "document columns", 120 }, { "result columns", 122 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        steps.clear();
        prompter.shown.clear();
        // A failing step is reported and skipped; the sequence still succeeds.
        EXPECT_TRUE(runStartUp(services, lengths, window(c.step)));
        EXPECT_EQ(prompter.texts(),
            QStringList { applicationErrorText(formLocation("Form_Load"), "The step failed", c.line) });
        // The six other steps all still ran.
        EXPECT_EQ(steps.size(), 6);
        EXPECT_FALSE(steps.contains(c.step));
        // The phrase lengths are restored whichever step failed.
        EXPECT_EQ(lengths.lengths(), std::vector<int> { 3 });
    }
}

TEST_F(StartUpSequenceTest, WithoutAReaderTheMessageComesLastAndTheWindowMustNotShow)
{
    // With no reader every step still runs, and the single message comes after them; the call
    // returns false.
    reader.available = false;
    EXPECT_FALSE(runStartUp(services, lengths, window()));
    EXPECT_EQ(steps.size(), 7);
    EXPECT_EQ(prompter.shown,
        std::vector<test::ShownBox>(
            { { "Lexomira", readerUnavailableText(), Prompter::Icon::None, false } }));
    EXPECT_EQ(lengths.lengths(), std::vector<int> { 3 });
}

} // namespace
} // namespace lexomira
