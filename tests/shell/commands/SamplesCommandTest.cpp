// The sample command without a window: the samples appended, the folder question, and the lengths reset
// also when loading fails.

#include "CommandFakes.h"

#include "filelist/DocumentListModel.h"
#include "shell/commands/ErrorReport.h"
#include "shell/commands/PhraseLengthChoice.h"
#include "shell/commands/SampleFiles.h"
#include "shell/commands/SamplesCommand.h"
#include "shell/commands/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lexomira {
namespace {

// The fixture makes a program folder with one sample document and records it in the settings. It
// then sets lengths different from the sample choice, so that a reset is visible.
class SamplesCommandTest : public ::testing::Test {
protected:
    SamplesCommandTest()
    {
        test::ensureCoreApplication();
        QDir(program.path()).mkpath(QStringLiteral("Samples"));
        QFile file(program.filePath(QStringLiteral("Samples/a.docx")));
        file.open(QIODevice::WriteOnly);
        recordSampleFiles(settings, program.path());
        lengths.setChecked(0, true);
        lengths.setMoreText(QStringLiteral("7"));
    }

    // After a reset only length 4 is chosen, the extra text is empty, and box 2 is stored as
    // ticked.
    void checkLengthsReset()
    {
        EXPECT_EQ(lengths.lengths(), std::vector<int> { 4 });
        EXPECT_EQ(lengths.moreText(), "");
        EXPECT_EQ(settings.read("Phrases2"), "1");
    }

    QTemporaryDir program;
    SettingsStore settings { program.filePath(QStringLiteral("Varnholt.ini")) };
    test::FakePrompter prompter;
    test::FakeUrlOpener opener;
    DocumentListModel documents;
    PhraseLengthChoice lengths { settings };
    // The services are the prompter, settings, URL opener, program folder and a function giving
    // the short title used as the question's caption.
    SamplesCommand command { { &prompter, &settings, &opener, program.path(),
                                 [] { return QStringLiteral("Lexo"); } },
        documents, lengths };
};

TEST_F(SamplesCommandTest, AddsTheSamplesAsksUnderTheShortTitleAndResetsTheLengths)
{
    // The first load is answered No and the second Yes.
    prompter.answers = { false, true };
    command.loadSamples();
    command.loadSamples();

    // Two loads still leave the sample listed once.
    EXPECT_EQ(documents.paths(), QStringList { program.filePath("Samples/a.docx") });
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(
        prompter.shown[0], (test::ShownBox { "Lexo", sampleFolderQuestion(), Prompter::Icon::None, true }));
    ASSERT_EQ(opener.opened.size(), 1u); // only after Yes
    // The samples folder is opened as a local URL ending in a slash, and only after the Yes
    // answer.
    EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(program.filePath("Samples") + '/'));
    checkLengthsReset();
}

TEST_F(SamplesCommandTest, AFailingLoadIsReportedOnItsLineAndTheLengthsAreResetAnyway)
{
    opener.fails = true;
    command.loadSamples();

    // The folder question is the first box and the error the second.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].caption, "Application Error");
    EXPECT_EQ(prompter.shown[1].text,
        applicationErrorText(formLocation("PushButton11_Click"), "The desktop has no file browser", 100));
    // The sample was already added before opening the folder failed.
    EXPECT_EQ(documents.count(), 1);
    checkLengthsReset();
}

} // namespace
} // namespace lexomira
