// The status line's words for a finished count.
#include "shell/commands/RunSummary.h"

#include <gtest/gtest.h>

namespace lexomira {
namespace {

// Each case gives, in order: stopped, documents, documents read, unreadable documents, phrases and
// milliseconds. Time is shown as whole seconds, so 7400 gives 0:07 and 61000 gives 1:01.
TEST(RunSummary, SaysWhatWasFoundFromHowManyDocumentsInWhatTime)
{
    const struct {
        RunSummary summary;
        const char* line;
    } cases[] = {
        { { false, 1500, 1500, 0, 1195510, 7400 }, "Done: 1,195,510 phrases from 1,500 documents in 0:07" },
        { { false, 1, 1, 0, 1, 0 }, "Done: 1 phrase from 1 document in 0:00" },
        { { false, 9, 9, 0, 0, 61000 }, "Done: 0 phrases from 9 documents in 1:01" },
        { { false, 13, 11, 2, 355, 0 },
            "Done: 355 phrases from 11 of 13 documents read, 2 could not be read, in 0:00" },
        { { false, 2, 0, 2, 0, 0 },
            "Done: 0 phrases from 0 of 2 documents read, 2 could not be read, in 0:00" },
        { { true, 10, 3, 0, 0, 4000 }, "Stopped: 3 of 10 documents read in 0:04" },
        { { true, 10, 3, 1, 0, 4000 }, "Stopped: 3 of 10 documents read, 1 could not be read, in 0:04" },
    };
    // Singular words appear only at exactly 1, and the unreadable clause only when that count is
    // not zero.
    for (const auto& c : cases)
        EXPECT_EQ(describeRunSummary(c.summary), QLatin1String(c.line));
}

TEST(RunSummary, ShownRowsAndThousands)
{
    // Both counts are grouped by thousands, and zero shown rows still gives a full line.
    EXPECT_EQ(describeShownRows(12304, 1195510), "12,304 of 1,195,510 shown");
    EXPECT_EQ(describeShownRows(0, 999), "0 of 999 shown");
    const std::pair<std::size_t, const char*> numbers[] = { { 0, "0" }, { 999, "999" }, { 1000, "1,000" },
        { 100000, "100,000" }, { 2147483647, "2,147,483,647" } };
    for (const auto& [number, text] : numbers)
        EXPECT_EQ(withThousands(number), QLatin1String(text));
}

} // namespace
} // namespace lexomira
