// The workbook read back cell by cell through the project's zip reader: layout, cell types, escapes,
// the cell limit and the split over sheets.
#include "../support/CountedTable.h"
#include "../support/WorkbookReader.h"

#include "counting/CountingRun.h"
#include "results/Workbook.h"

#include <QTemporaryDir>

#include <cmath>

#include <unistd.h>

#include <gtest/gtest.h>

namespace lexomira {
namespace {

using test::number;
using test::SheetRows;
using test::text;

PhraseTable tableOf(const QString& text, std::vector<int> lengths = { 2 })
{
    return test::countedTable(text, std::move(lengths));
}

class WorkbookTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("results.xlsx")) const
    {
        return m_folder.filePath(name);
    }
    QTemporaryDir m_folder;
};

const QString header[]
    = { QStringLiteral("Results"), QStringLiteral(" Word Count"), QStringLiteral("Frequency") };

std::map<int, test::SheetCell> headerRow()
{
    return { { 0, text(header[0]) }, { 1, text(header[1]) }, { 2, text(header[2]) } };
}

TEST_F(WorkbookTest, RowsMirrorTheListAndEveryPhraseStaysText)
{
    // Rows in list order: "=1+1 +x" (2), "@a -b" (2), "a\x07b _x0041_" (2), "=1+1 +x" at length 3... kept
    // small: a formula-like phrase, a control character and a literal escape-like text.
    const QString document
        = QStringLiteral("=sum(a1) +x\r=sum(a1) +x\r@a -b\r@a -b\ra\u0007b _x0041_\ra\u0007b _x0041_\r"
                         "\u65e5\u672c \u20ac\u000b\uffff\r\u65e5\u672c \u20ac\u000b\uffff\r");
    const PhraseTable table = tableOf(document);
    ASSERT_EQ(table.size(), 4u);
    const WorkbookOutcome outcome = writeWorkbook(table, { true, false, true, true }, path());
    ASSERT_FALSE(outcome.failure) << outcome.failure->reason.toStdString();
    EXPECT_EQ(outcome.sheets, 1u);
    EXPECT_EQ(outcome.cutPhrases, 0u);

    QString error;
    const auto workbook = test::readWorkbook(path(), &error);
    ASSERT_TRUE(workbook) << error.toStdString();
    ASSERT_EQ(workbook->sheets.size(), 1u);
    const auto row = [&](std::size_t i) -> std::map<int, test::SheetCell> {
        return { { 0, text(u' ' + table.phrase(i)) }, { 1, number(table.row(i).words) },
            { 2, number(table.row(i).frequency) } };
    };
    // List row 2 is unchecked: its sheet row (3) stays empty.
    const SheetRows expected = { { 1, headerRow() }, { 2, row(0) }, { 4, row(2) }, { 5, row(3) } };
    EXPECT_EQ(workbook->sheets[0], expected);
    EXPECT_TRUE(workbook->headerBold);
    EXPECT_TRUE(workbook->headerFrozen[0]);
    // Widths from the longest text of each column, the header included.
    qsizetype longest = header[0].size();
    for (std::size_t i = 0; i < table.size(); ++i)
        longest = std::max(longest, table.phrase(i).size() + 1);
    // The file adds the cell padding to each width (a fraction of a character).
    std::vector<double> widths;
    for (const double width : workbook->widths[0])
        widths.push_back(std::floor(width));
    EXPECT_EQ(widths, (std::vector<double> { double(longest + 1), 12, 10 }));
}

TEST_F(WorkbookTest, PhrasesStartingWithFormulaSignsAreTextCells)
{
    for (const QString& word : { QStringLiteral("=1+1"), QStringLiteral("+cmd|'/c!a0"), QStringLiteral("-2"),
             QStringLiteral("@sum(1)") }) {
        SCOPED_TRACE(word.toStdString());
        const PhraseTable table = tableOf(word + u'\r' + word + u'\r', { 1 });
        ASSERT_FALSE(writeWorkbook(table, {}, path()).failure);
        const auto workbook = test::readWorkbook(path());
        ASSERT_TRUE(workbook);
        EXPECT_EQ(workbook->sheets[0].at(2).at(0), text(u' ' + word));
    }
}

TEST_F(WorkbookTest, MoreRowsThanASheetHoldsContinueOnFurtherSheets)
{
    const PhraseTable table = tableOf(QStringLiteral("a\rb\rc\rd\re\r").repeated(2), { 1 });
    ASSERT_EQ(table.size(), 5u);
    WorkbookOptions options;
    options.rowsPerSheet = 3; // the header and two rows
    const WorkbookOutcome outcome = writeWorkbook(table, { true, true, false, true, true }, path(), options);
    ASSERT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.sheets, 3u);
    const auto workbook = test::readWorkbook(path());
    ASSERT_TRUE(workbook);
    const auto row = [&](const char* phrase) -> std::map<int, test::SheetCell> {
        return { { 0, text(QString::fromLatin1(phrase)) }, { 1, number(1) }, { 2, number(2) } };
    };
    const std::vector<SheetRows> expected = {
        { { 1, headerRow() }, { 2, row(" a") }, { 3, row(" b") } },
        { { 1, headerRow() }, { 3, row(" d") } }, // " c" is unchecked
        { { 1, headerRow() }, { 2, row(" e") } },
    };
    EXPECT_EQ(workbook->sheets, expected);
    EXPECT_EQ(workbook->headerFrozen, (std::vector<bool> { true, true, true }));
}

TEST_F(WorkbookTest, APhraseLongerThanACellIsCutAndCounted)
{
    const QString word = QString(40000, u'w');
    const QString surrogateAtLimit = QString(32765, u'v') + QStringLiteral("\U0001F600");
    // Exactly as long as a cell, but the escape of its literal "_x0041_" would make it longer.
    const QString escapeAtLimit = QString(32759, u'e') + QStringLiteral("_x0041_");
    const PhraseTable table = tableOf(word + u'\r' + word + u'\r' + surrogateAtLimit + u'\r'
            + surrogateAtLimit + u'\r' + escapeAtLimit + u'\r' + escapeAtLimit,
        { 1 });
    ASSERT_EQ(table.size(), 3u);
    const WorkbookOutcome outcome = writeWorkbook(table, {}, path());
    ASSERT_FALSE(outcome.failure) << outcome.failure->reason.toStdString();
    EXPECT_EQ(outcome.cutPhrases, 3u);
    const auto workbook = test::readWorkbook(path());
    ASSERT_TRUE(workbook);
    EXPECT_EQ(workbook->sheets[0].at(2).at(0).value, u' ' + QString(32759, u'e') + u'_');
    // The pair that would straddle the limit goes whole.
    EXPECT_EQ(workbook->sheets[0].at(3).at(0).value, u' ' + QString(32765, u'v'));
    EXPECT_EQ(workbook->sheets[0].at(4).at(0).value, u' ' + QString(32766, u'w'));
}

TEST_F(WorkbookTest, AFolderThatDoesNotExistIsAFailureWithAReason)
{
    const WorkbookOutcome outcome
        = writeWorkbook(tableOf(QStringLiteral("a b\ra b")), {}, path(QStringLiteral("gone/r.xlsx")));
    ASSERT_TRUE(outcome.failure);
    EXPECT_FALSE(outcome.failure->reason.isEmpty());
}

// A full disk gives the system's reason, not the library's "Zip generic error".
TEST_F(WorkbookTest, AFullDiskSaysSo)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    const WorkbookOutcome outcome
        = writeWorkbook(tableOf(QStringLiteral("a b\ra b")), {}, QStringLiteral("/dev/full"));
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->reason.toStdString(), "No space left on device");
}

TEST(WorkbookCellText, LiteralEscapesAreEscapedThemselves)
{
    EXPECT_EQ(cellTextForFile("a _x0041_ b_x00zz_ _x12345_"), "a _x005F_x0041_ b_x00zz_ _x12345_");
    EXPECT_EQ(cellTextForFile("_x0007__x0008_"), "_x005F_x0007__x005F_x0008_");
    EXPECT_EQ(cellTextForFile("a\xEF\xBF\xBF b\xEF\xBF\xBE"), "a_xFFFF_ b_xFFFE_");
    EXPECT_FALSE(needsCellEscapes("plain \xE2\x82\xAC _y0041_"));
}

} // namespace
} // namespace lexomira
