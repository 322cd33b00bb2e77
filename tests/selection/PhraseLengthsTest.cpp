/*
 * Checks how chosenPhraseLengths merges ticked length boxes with numbers typed in a field. Ticked
 * boxes come first, in ascending order, then typed numbers in the order typed, and a length
 * already chosen is not repeated. Typed decimals round half to even (4.5 gives 4, 5.5 gives 6, 3.5
 * gives 4). Numbers outside 1 to 32767 and unreadable items are left out, and out-of-range ones
 * can be reported back.
 */
#include "selection/PhraseLengths.h"

#include <gtest/gtest.h>

namespace lexomira {
namespace {

// Box i stands for length i + 2, so ticked({ 7, 8 }) sets boxes 5 and 6.
std::array<bool, phraseLengthBoxes> ticked(std::initializer_list<int> lengths)
{
    std::array<bool, phraseLengthBoxes> boxes {};
    for (const int length : lengths)
        boxes[std::size_t(length - 2)] = true;
    return boxes;
}

TEST(PhraseLengths, BoxesAndTypedNumbers)
{
    const struct {
        const char* field;
        std::array<bool, phraseLengthBoxes> boxes;
        std::vector<int> lengths;
    } cases[] = {
        { "20, 21, 22, 23", {}, { 20, 21, 22, 23 } },
        { "20 21", {}, { 20, 21 } },
        { "20,21 22", {}, { 20 } }, // a comma cuts at commas only; "21 22" is no number
        { "7", {}, { 7 } },
        { "1", {}, { 1 } },
        { ", ,5,", {}, { 5 } },
        { "2, 5", ticked({ 2 }), { 2, 5 } },
        { "2, 5, 6", ticked({ 7, 8 }), { 7, 8, 2, 5, 6 } },
        { "4.5", {}, { 4 } },
        { "5.5", {}, { 6 } },
        { "2.5,3.5,-2.5,+3,3.", {}, { 2, 4, 3 } },
        { "x, 2a, , 1e3, 0x10, \t4", {}, {} },
        { "", ticked({ 19, 2 }), { 2, 19 } },
        { "", {}, {} },
        { "0, -3, 32767, 32768, 99999999999999999999999", {}, { 32767 } },
        { "  9  ", {}, { 9 } },
        { "6.50000001, 6.4999", {}, { 7, 6 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(chosenPhraseLengths(c.boxes, QString::fromUtf8(c.field)), c.lengths) << c.field;
}

TEST(PhraseLengths, OutOfRangeNumbersAreReportedAsSkipped)
{
    std::vector<TypedLength> skipped;
    EXPECT_EQ(chosenPhraseLengths({}, "0, 3, 40000, -1.2", &skipped), std::vector<int> { 3 });
    ASSERT_EQ(skipped.size(), 3u);
    EXPECT_EQ(skipped[0].item, "0");
    EXPECT_EQ(skipped[1].item, "40000");
    EXPECT_EQ(skipped[2].item, "-1.2");
    // The skipped length is the rounded value, so "-1.2" is reported with length -1.
    EXPECT_EQ(*skipped[2].length, -1);
}

} // namespace
} // namespace lexomira
