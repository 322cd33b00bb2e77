// The results-list commands without a window: a row is removed as the list shows it, never while busy;
// clearing is allowed then.

#include "CommandFakes.h"

#include "../../support/CountedTable.h"
#include "results/ResultsModel.h"
#include "results/ShownResultsModel.h"
#include "shell/commands/ResultListCommands.h"

#include <gtest/gtest.h>

namespace lexomira {
namespace {

class ResultListCommandsTest : public ::testing::Test {
protected:
    ResultListCommandsTest()
    {
        // One word each, a three times, b four times, c twice; shown most frequent first.
        results.setTable(test::countedTable(QStringLiteral("a a a b b b b c c\r"), { 1 }));
        shown.sort(2, Qt::DescendingOrder);
    }

    QStringList phrases() const
    {
        QStringList all;
        for (int row = 0; row < results.rowCount(); ++row)
            all.append(results.cellText(row, 0).trimmed());
        all.sort();
        return all;
    }

    test::FakePrompter prompter;
    test::FakeCommandWindow window;
    ResultsModel results;
    ShownResultsModel shown { results };
    ResultListCommands commands { prompter, results, shown, window.hooks() };
};

TEST_F(ResultListCommandsTest, ARowIsRemovedAsShownAndNeverWhileBusy)
{
    ASSERT_EQ(phrases(), QStringList({ "a", "b", "c" }));
    ++window.busy;
    commands.removeResult(0);
    EXPECT_EQ(phrases(), QStringList({ "a", "b", "c" }));
    --window.busy;
    for (const int none : { -1, 3 })
        commands.removeResult(none);
    EXPECT_EQ(phrases(), QStringList({ "a", "b", "c" }));

    commands.removeResult(0); // the most frequent
    EXPECT_EQ(phrases(), QStringList({ "a", "c" }));
    shown.setFilterText(QStringLiteral("c"));
    commands.removeResult(0);
    EXPECT_EQ(phrases(), QStringList({ "a" }));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ResultListCommandsTest, ClearingIsAllowedWhileBusy)
{
    ++window.busy;
    commands.clearResults();
    EXPECT_EQ(results.rowCount(), 0);
    EXPECT_EQ(shown.rowCount(), 0);
    EXPECT_TRUE(prompter.shown.empty());
}

} // namespace
} // namespace lexomira
