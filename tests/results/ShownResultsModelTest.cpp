#include "results/ShownResultsModel.h"

#include "../support/FakeReader.h"
#include "counting/CountingRun.h"
#include "results/ResultsModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <set>

namespace lexomira {
namespace {

// Random paragraphs over a few words, with capitals, accents, a surrogate pair and a control character
// inside a word (where word order and phrase order differ), counted for lengths 1 to 3.
PhraseTable generatedTable(unsigned seed)
{
    static const QString words[]
        = { "a", "ab", "b", "Ab", "\u00e9t\u00e9", "\U0001F600", "a\u000bb", "zz", "\uFF21", "10", "9" };
    std::mt19937 random(seed);
    QString text;
    for (int p = 0; p < 40; ++p) {
        const int count = std::uniform_int_distribution<int>(1, 12)(random);
        for (int w = 0; w < count; ++w)
            text += words[std::uniform_int_distribution<int>(0, 10)(random)] + u' ';
        text += u'\r';
    }
    test::FakeReader reader;
    reader.texts.insert(QStringLiteral("/t.docx"), text);
    CountOptions options;
    options.lengths = { 1, 2, 3 };
    return countPhrases({ QStringLiteral("/t.docx") }, options, reader).table;
}

QStringList rowsOf(const QAbstractItemModel& model)
{
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        rows.append(model.index(r, 0).data(Qt::EditRole).toString() + u'|'
            + model.index(r, 1).data(Qt::EditRole).toString() + u'|'
            + model.index(r, 2).data(Qt::EditRole).toString());
    }
    return rows;
}

// The obvious way: filter the model's rows by their text, then sort stably by the column, the phrase
// column by UTF-16 code units (QString's operator<).
QStringList bruteForce(const ResultsModel& model, int column, Qt::SortOrder order, const QString& filter)
{
    std::vector<int> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.cellText(r, 0).mid(1).contains(filter.toLower()))
            rows.push_back(r);
    }
    const auto key = [&](int r) { return model.cellText(r, column); };
    if (column == 0) {
        std::stable_sort(rows.begin(), rows.end(),
            [&](int a, int b) { return order == Qt::AscendingOrder ? key(a) < key(b) : key(b) < key(a); });
    } else if (column > 0) {
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const auto ka = key(a).toULongLong(), kb = key(b).toULongLong();
            return order == Qt::AscendingOrder ? ka < kb : kb < ka;
        });
    }
    QStringList texts;
    for (const int r : rows)
        texts.append(model.cellText(r, 0) + u'|' + model.cellText(r, 1) + u'|' + model.cellText(r, 2));
    return texts;
}

TEST(ShownResultsModel, SortsAndFiltersLikeTheObviousWay)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        ResultsModel model;
        ShownResultsModel shown(model);
        QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setTable(generatedTable(seed));
        ASSERT_GT(model.rowCount(), 20);
        EXPECT_FALSE(shown.isActive());
        EXPECT_EQ(rowsOf(shown), rowsOf(model));

        // Each filter narrows the last; the sort stays while the filter changes and the other way round.
        for (const int column : { -1, 0, 1, 2 }) {
            for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
                shown.sort(column, order);
                for (const QString filter :
                    { "", "A", "AB", "\u00c9", "\U0001F600", "b a", "\u000b", "nothing", "" }) {
                    SCOPED_TRACE(QStringLiteral("seed %1 column %2 order %3 filter \"%4\"")
                                     .arg(seed)
                                     .arg(column)
                                     .arg(int(order))
                                     .arg(filter)
                                     .toStdString());
                    shown.setFilterText(filter);
                    ASSERT_EQ(rowsOf(shown), bruteForce(model, column, order, filter));
                    EXPECT_EQ(shown.isActive(), column >= 0 || !filter.isEmpty());
                }
            }
        }
    }
}

TEST(ShownResultsModel, ChecksRemovalsAndNewRowsFollowTheShownOrder)
{
    ResultsModel model;
    ShownResultsModel shown(model);
    QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setTable(generatedTable(7));
    shown.sort(2, Qt::DescendingOrder);
    shown.setFilterText(QStringLiteral("a"));
    ASSERT_GT(shown.rowCount(), 6);

    // Ticking shown rows ticks their model rows, and the exports' copy holds them in the shown order.
    shown.setCheckedRange(1, 3, true);
    for (int r = 0; r < shown.rowCount(); ++r)
        EXPECT_EQ(model.isChecked(shown.sourceRow(r)), r >= 1 && r <= 3) << r;
    const std::vector<bool> flags = shown.shownCheckedFlags();
    const PhraseTable table = shown.shownTable();
    ASSERT_EQ(table.size(), std::size_t(shown.rowCount()));
    for (int r = 0; r < shown.rowCount(); ++r) {
        EXPECT_EQ(u' ' + table.phrase(std::size_t(r)), shown.index(r, 0).data(Qt::EditRole).toString());
        EXPECT_EQ(flags[std::size_t(r)], r >= 1 && r <= 3);
    }

    // Removing a shown row, a hidden one, and one through the model: the rest keep their places.
    QStringList expected = rowsOf(shown);
    shown.removeRows(2, 1);
    expected.removeAt(2);
    EXPECT_EQ(rowsOf(shown), expected);
    int hidden = 0;
    while (model.cellText(hidden, 0).contains(u'a'))
        ++hidden;
    model.removeRows(hidden, 1);
    EXPECT_EQ(rowsOf(shown), expected);
    EXPECT_EQ(rowsOf(shown), bruteForce(model, 2, Qt::DescendingOrder, QStringLiteral("a")));

    // A new table is shown with the same sort and filter.
    model.setTable(generatedTable(8));
    EXPECT_EQ(rowsOf(shown), bruteForce(model, 2, Qt::DescendingOrder, QStringLiteral("a")));
    shown.sort(-1);
    shown.setFilterText({});
    EXPECT_EQ(rowsOf(shown), rowsOf(model));
    model.clear();
    EXPECT_EQ(shown.rowCount(), 0);
}

// On a worker: the rows come as they are found, and whatever happens meanwhile (a further key, a sort, a
// removal, a new table) the list ends with the rows of the last request, and the model tester sees
// every change told in order.
TEST(ShownResultsModel, WorkOnTheWorkerGivesTheRowsOfTheLastRequest)
{
    int argc = 1;
    char name[] = "test_results";
    char* argv[] = { name, nullptr };
    QCoreApplication application(argc, argv);
    ResultsModel model;
    ShownResultsModel shown(model);
    shown.setBackgroundRows(0);
    QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy updating(&shown, &ShownResultsModel::updatingChanged);
    model.setTable(generatedTable(11));

    shown.setFilterText(QStringLiteral("a"));
    EXPECT_TRUE(shown.isUpdating());
    shown.setFilterText(QStringLiteral("ab")); // narrows what the first key found, or starts again
    shown.sort(0, Qt::DescendingOrder);
    shown.finishUpdating();
    EXPECT_FALSE(shown.isUpdating());
    EXPECT_EQ(rowsOf(shown), bruteForce(model, 0, Qt::DescendingOrder, QStringLiteral("ab")));

    // Removals while the worker runs, then the events that show its rows.
    shown.setFilterText(QStringLiteral("b"));
    model.removeRows(0, 1);
    while (shown.isUpdating())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    EXPECT_EQ(rowsOf(shown), bruteForce(model, 0, Qt::DescendingOrder, QStringLiteral("b")));

    // A sort alone shows the model's order until it is complete.
    shown.setFilterText({});
    shown.sort(1, Qt::AscendingOrder);
    model.setTable(generatedTable(12));
    const std::vector<bool> flags = shown.shownCheckedFlags(); // an export waits for the worker
    EXPECT_EQ(flags.size(), std::size_t(model.rowCount()));
    EXPECT_EQ(rowsOf(shown), bruteForce(model, 1, Qt::AscendingOrder, {}));
    EXPECT_FALSE(updating.isEmpty());
    EXPECT_FALSE(updating.back().front().toBool());
}

// Ticking many shown rows at once (Check All Rows on a long sorted and filtered list) ticks exactly their
// model rows.
TEST(ShownResultsModel, TickingManyShownRowsTicksTheirModelRows)
{
    test::FakeReader reader;
    QString text;
    for (int word = 0; word < 80000; ++word)
        text += QStringLiteral("w%1 ").arg(word);
    reader.texts.insert(QStringLiteral("/t.docx"), text + u'\r' + text);
    CountOptions options;
    options.lengths = { 1, 2 };
    ResultsModel model;
    ShownResultsModel shown(model);
    model.setTable(countPhrases({ QStringLiteral("/t.docx") }, options, reader).table);
    shown.sort(0, Qt::DescendingOrder);
    shown.setFilterText(QStringLiteral("1"));
    ASSERT_GT(shown.rowCount(), 1 << 16);
    ASSERT_LT(shown.rowCount(), model.rowCount());
    shown.setCheckedRange(0, shown.rowCount() - 1, true);
    std::vector<bool> shownRows(std::size_t(model.rowCount()), false);
    for (int row = 0; row < shown.rowCount(); ++row)
        shownRows[std::size_t(shown.sourceRow(row))] = true;
    for (int row = 0; row < model.rowCount(); ++row)
        ASSERT_EQ(model.isChecked(row), shownRows[std::size_t(row)]) << row;
}

TEST(ShownResultsModel, SelectedRowsAreTickedTogetherOrToggledAsOne)
{
    struct Case {
        const char* rule;
        std::set<int> tickedBefore; // shown rows
        std::vector<std::pair<int, int>> selection; // ranges of shown rows, first and last
        std::optional<bool> wanted; // none: toggle
        std::set<int> tickedAfter;
    };
    const Case cases[] = {
        { "none ticked: toggling ticks them all", {}, { { 1, 2 }, { 4, 4 } }, std::nullopt, { 1, 2, 4 } },
        { "all ticked: toggling unticks them all", { 1, 2, 4 }, { { 1, 2 }, { 4, 4 } }, std::nullopt, {} },
        { "some ticked: toggling ticks them all", { 2, 5 }, { { 1, 2 }, { 4, 4 } }, std::nullopt,
            { 1, 2, 4, 5 } },
        { "rows outside the selection neither count nor change", { 0, 1, 2, 3 }, { { 1, 2 } }, std::nullopt,
            { 0, 3 } },
        { "ticking", { 5 }, { { 0, 1 }, { 5, 6 } }, true, { 0, 1, 5, 6 } },
        { "unticking", { 0, 1, 5 }, { { 1, 1 }, { 5, 6 } }, false, { 0 } },
        { "an empty selection changes nothing", { 3 }, {}, std::nullopt, { 3 } },
    };
    for (const bool filtered : { false, true }) {
        ResultsModel model;
        ShownResultsModel shown(model);
        QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setTable(generatedTable(7));
        if (filtered) {
            // Shown rows then stand for other model rows, and some model rows are not shown at all.
            shown.sort(2, Qt::DescendingOrder);
            shown.setFilterText(QStringLiteral("a"));
            ASSERT_LT(shown.rowCount(), model.rowCount());
        }
        ASSERT_GT(shown.rowCount(), 6);
        // The ticked rows as the phrases of the model rows, to compare with the phrases the list shows.
        const auto tickedPhrases = [&] {
            std::set<QString> phrases;
            for (int row = 0; row < model.rowCount(); ++row) {
                if (model.isChecked(row))
                    phrases.insert(model.cellText(row, 0));
            }
            return phrases;
        };
        const auto shownPhrases = [&](const std::set<int>& rows) {
            std::set<QString> phrases;
            for (const int row : rows)
                phrases.insert(shown.index(row, 0).data(Qt::EditRole).toString());
            return phrases;
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.rule) + (filtered ? ", sorted and filtered" : ""));
            model.setCheckedRange(0, model.rowCount() - 1, false);
            for (const int row : c.tickedBefore)
                shown.setCheckedRange(row, row, true);
            ASSERT_EQ(tickedPhrases(), shownPhrases(c.tickedBefore));
            QItemSelection selection;
            for (const auto& [first, last] : c.selection)
                selection.select(shown.index(first, 0), shown.index(last, shown.columnCount() - 1));
            QSignalSpy changes(&shown, &QAbstractItemModel::dataChanged);
            if (c.wanted)
                shown.setCheckedRows(selection, *c.wanted);
            else
                shown.toggleCheckedRows(selection);
            EXPECT_EQ(tickedPhrases(), shownPhrases(c.tickedAfter));
            EXPECT_EQ(changes.count(), qsizetype(c.selection.size()));
        }
    }
}

} // namespace
} // namespace lexomira
