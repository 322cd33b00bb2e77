/*
 * Checks ResultsModel and ConcordanceModel against tables counted from a fake reader's texts, with
 * QAbstractItemModelTester set to stop the test on the first broken model rule. The first test
 * follows one model through checking, row removal, rendering, a new table and clearing. The second
 * shows that display text swaps control characters for visible marks while cellText and the edit
 * role keep the raw characters. The last turns the range column on and off and lists a phrase's
 * occurrences with their context.
 */
#include "results/ResultsModel.h"

#include "../filelist/QtPrinting.h"
#include "../support/FakeReader.h"
#include "counting/Concordance.h"
#include "counting/CountingRun.h"
#include "results/ConcordanceModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace lexomira {
namespace {

// Counts phrases in one fake document; lengths picks the word counts of the phrases that are
// counted.
PhraseTable tableOf(const QString& text, std::vector<int> lengths)
{
    test::FakeReader reader;
    reader.texts.insert(QStringLiteral("/t.docx"), text);
    CountOptions options;
    options.lengths = std::move(lengths);
    return countPhrases({ QStringLiteral("/t.docx") }, options, reader).table;
}

TEST(ResultsModel, ShowsTheTableAsThreeTextColumnsWithACheckedFlag)
{
    ResultsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // From "b a b a b a" come b, a and "b a" three times each and "a b" twice; "zz zz" adds zz
    // twice, while the two-word "zz zz" occurs only once and is not listed.
    model.setTable(tableOf("b a b a b a\rzz zz\r", { 1, 2 }));

    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        rows.append(model.data(model.index(r, 0)).toString() + u'|' + model.data(model.index(r, 1)).toString()
            + u'|' + model.data(model.index(r, 2)).toString());
        // Only the phrase column carries a check state, and it starts unchecked.
        EXPECT_EQ(model.data(model.index(r, 0), Qt::CheckStateRole), Qt::Unchecked);
        EXPECT_FALSE(model.data(model.index(r, 1), Qt::CheckStateRole).isValid());
    }
    // Rows sort by frequency and then by phrase text, and each phrase keeps its leading space.
    EXPECT_EQ(rows, QStringList({ " a b|2|2", " zz|1|2", " a|1|3", " b|1|3", " b a|2|3" }));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Results");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), " Word Count");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Frequency");

    // Row 3 is " b"; a check on any other column is refused.
    EXPECT_TRUE(model.setData(model.index(3, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(3, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.checkedFlags(), std::vector<bool>({ false, false, false, true, false }));

    // Removing a row keeps the others, their order and their flags.
    EXPECT_TRUE(model.removeRows(1, 1));
    EXPECT_EQ(model.rowCount(), 4);
    // After " zz" is removed, " b" moves to row 2 and its check moves with it.
    EXPECT_EQ(model.cellText(2, 0), " b");
    EXPECT_EQ(model.checkedFlags(), std::vector<bool>({ false, false, true, false }));
    // Padded to the widest phrase of all rows, checked or not.
    EXPECT_EQ(model.renderCheckedRows(), QString(" b  \t1\t3\r\n"));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setCheckedRange(0, 3, true);
    // Checking rows 0 to 3 sends one dataChanged signal for the whole range, not one per row.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(model.checkedFlags(), std::vector<bool>(4, true));

    // A new table starts unchecked again; an empty list renders no text at all.
    model.setTable(tableOf("x x x\r", { 1 }));
    EXPECT_EQ(model.checkedFlags(), std::vector<bool>({ false }));
    EXPECT_EQ(model.renderCheckedRows(), QString());
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    // No rows gives nullopt, while rows with none checked give an empty string.
    EXPECT_EQ(model.renderCheckedRows(), std::nullopt);
}

TEST(ResultsModel, ShowsControlCharactersAsMarksAndKeepsThemExactElsewhere)
{
    const struct {
        char16_t code;
        char16_t shown;
    } marks[] = {
        { 7, u'\u00A4' }, // cell end: Word's end-of-cell mark
        { 11, u'\u21B5' }, // line break
        { 12, u'\u21A1' }, // page break
        { 14, u'\u21E5' }, // column break
        { 30, u'\u2011' }, // non-breaking hyphen
        { 31, u'\u00AC' }, // optional hyphen
        { 1, u'\u2401' }, // anything else: its control picture
        { 0x7F, u'\u2421' }, { u'a', u'a' }, { 160, 160 }, // a non-breaking space is shown as it is
    };
    for (const auto& mark : marks) {
        SCOPED_TRACE(int(mark.code));
        const QString word = QStringLiteral("x") + QChar(mark.code) + QStringLiteral("y");
        ResultsModel model;
        // The word appears twice as one-word phrases, so the line gives a single row with
        // frequency 2.
        model.setTable(tableOf(word + u' ' + word + u'\r', { 1 }));
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.cellText(0, 0), u' ' + word);
        EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole).toString(), u' ' + word);
        // Only the display role swaps in the mark; the two checks above keep the raw character.
        EXPECT_EQ(model.data(model.index(0, 0)).toString(),
            QStringLiteral(" x") + QChar(mark.shown) + QStringLiteral("y"));
        EXPECT_EQ(model.data(model.index(0, 2)).toString(), "2");
    }
}

} // namespace
} // namespace lexomira

namespace lexomira {
namespace {

TEST(ResultsModel, RangeColumnComesAndGoesAndOccurrencesListLazily)
{
    test::FakeReader reader;
    reader.texts.insert(QStringLiteral("/d/a.docx"), QStringLiteral("x y z\rx y\r"));
    reader.texts.insert(QStringLiteral("/d/b.docx"), QStringLiteral("w x y\r"));
    CountOptions options;
    options.lengths = { 2 };
    options.ranges = true;
    const PhraseTable table
        = countPhrases({ QStringLiteral("/d/a.docx"), QStringLiteral("/d/b.docx") }, options, reader).table;

    ResultsModel results;
    QAbstractItemModelTester resultsTester(&results, QAbstractItemModelTester::FailureReportingMode::Fatal);
    results.setTable(table);
    ASSERT_EQ(results.rowCount(), 1);
    EXPECT_EQ(results.columnCount(), 3);
    results.setShowsRange(true);
    EXPECT_EQ(results.columnCount(), 4);
    EXPECT_EQ(results.headerData(3, Qt::Horizontal).toString(), "Range");
    EXPECT_EQ(results.data(results.index(0, 3)).toString(), "2");
    results.setShowsRange(false);
    EXPECT_EQ(results.columnCount(), 3);

    // Row 0 is "x y"; each occurrence is shown as document, left context, phrase and right
    // context.
    ConcordanceModel lines(Concordance::ofRow(table, 0));
    QAbstractItemModelTester linesTester(&lines, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QStringList shown;
    for (int r = 0; r < lines.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < lines.columnCount(); ++c)
            cells.append(lines.data(lines.index(r, c)).toString());
        shown.append(cells.join(u'|'));
    }
    EXPECT_EQ(shown, QStringList({ "a.docx||x y|z", "a.docx||x y|", "b.docx|w|x y|" }));
    EXPECT_EQ(
        lines.data(lines.index(0, ConcordanceModel::Document), Qt::ToolTipRole).toString(), "/d/a.docx");
    // Left context is right-aligned so that it ends against the phrase.
    EXPECT_EQ(lines.data(lines.index(0, ConcordanceModel::Left), Qt::TextAlignmentRole).value<Qt::Alignment>()
            & Qt::AlignRight,
        Qt::AlignRight);
}

} // namespace
} // namespace lexomira
