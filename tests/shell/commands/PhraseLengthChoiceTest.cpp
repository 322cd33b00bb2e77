// The phrase-length choice without a window: restored from the settings, stored at every change, reset
// for the samples, read for a count.

#include "CommandFakes.h"

#include "shell/commands/ErrorReport.h"
#include "shell/commands/PhraseLengthChoice.h"
#include "shell/commands/SettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lexomira {
namespace {

// The fixture records every signal as "box=0/1" or "More=text", so tests compare the exact
// sequence of changes.
class PhraseLengthChoiceTest : public ::testing::Test {
protected:
    PhraseLengthChoiceTest()
    {
        test::ensureCoreApplication();
        QObject::connect(&choice, &PhraseLengthChoice::checkedChanged,
            [this](int box, bool checked) { changes.append(QStringLiteral("%1=%2").arg(box).arg(checked)); });
        QObject::connect(&choice, &PhraseLengthChoice::moreTextChanged,
            [this](const QString& text) { changes.append(QStringLiteral("More=") + text); });
    }

    // The "absent" fallback tells a missing key apart from a key stored as empty text.
    QString stored(const QString& key) const { return settings.read(key, QStringLiteral("absent")); }

    QTemporaryDir dir;
    SettingsStore settings { dir.filePath(QStringLiteral("Varnholt.ini")) };
    test::FakePrompter prompter;
    // Restoring and the sample reset report their failures under this procedure, into the fake
    // prompter.
    ReportingProcedure procedure { prompter, formLocation("Form_Load") };
    PhraseLengthChoice choice { settings };
    QStringList changes;
};

TEST_F(PhraseLengthChoiceTest, StartsUnchosenWithTheDesignTextUntilRestored)
{
    for (int i = 0; i < phraseLengthBoxes; ++i)
        EXPECT_FALSE(choice.isChecked(i)) << i;
    EXPECT_EQ(choice.moreText(), "2, 5, 6");
}

TEST_F(PhraseLengthChoiceTest, RestoreTicksBoxesThatReadAsOneAndStoresOnlyWhatChanged)
{
    // Only a value whose leading number is 1 ticks a box: "1", "1 and more" and "01" do, while "2"
    // and "yes" do not.
    settings.write("Phrases0", "1");
    settings.write("Phrases2", "1 and more"); // the leading number counts
    settings.write("Phrases3", "2");
    settings.write("Phrases4", "yes");
    settings.write("Phrases17", "01");
    settings.write("Text1", "20 21");

    choice.restore(procedure);

    EXPECT_EQ(changes, QStringList({ "0=1", "2=1", "17=1", "More=20 21" }));
    // Box i stands for length i + 2, so boxes 0, 2 and 17 give 2, 4 and 19, and the extra text
    // adds 20 and 21.
    EXPECT_EQ(choice.lengths(), std::vector<int>({ 2, 4, 19, 20, 21 }));
    EXPECT_EQ(stored("Phrases2"), "1"); // the box changed, so its state is stored
    EXPECT_EQ(stored("Phrases3"), "2"); // unchanged boxes keep their text
    EXPECT_EQ(stored("Phrases1"), "absent"); // reading never creates a key
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(PhraseLengthChoiceTest, AFreshStoreGivesNoBoxAndAnEmptyFieldStoredAsSuch)
{
    // No box changes on an empty store, but the text moves from its design value to empty, which
    // signals and is written.
    choice.restore(procedure);

    EXPECT_EQ(changes, QStringList({ "More=" }));
    EXPECT_EQ(stored("Text1"), "");
    EXPECT_TRUE(choice.lengths().empty());
}

TEST_F(PhraseLengthChoiceTest, EveryChangeIsStoredAtOnceAndASameValueChangesNothing)
{
    choice.setChecked(5, true);
    EXPECT_EQ(stored("Phrases5"), "1");
    // Setting the value a box already has emits no signal.
    choice.setChecked(5, true);
    choice.setChecked(5, false);
    EXPECT_EQ(stored("Phrases5"), "0");
    choice.setMoreText("2,");
    EXPECT_EQ(stored("Text1"), "2,");
    choice.setMoreText("2,");

    EXPECT_EQ(changes, QStringList({ "5=1", "5=0", "More=2," }));
}

TEST_F(PhraseLengthChoiceTest, SampleLengthsLeaveFourWordsOnlyPassingThroughUnticked)
{
    choice.setChecked(0, true);
    choice.setChecked(2, true);
    choice.setChecked(17, true);
    choice.setMoreText("7");
    changes.clear();

    // Every box is cleared and box 2 (length 4) set again, so box 2 shows as off, then on. The
    // extra text is emptied last.
    choice.chooseSampleLengths(procedure);

    EXPECT_EQ(changes, QStringList({ "0=0", "2=0", "2=1", "17=0", "More=" }));
    EXPECT_EQ(choice.lengths(), std::vector<int> { 4 });
    EXPECT_EQ(stored("Phrases0"), "0");
    EXPECT_EQ(stored("Phrases2"), "1");
    EXPECT_EQ(stored("Text1"), "");
}

} // namespace
} // namespace lexomira
