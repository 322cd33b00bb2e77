// Suffix array and longest-common-prefix array over a sequence of word numbers, the structure in
// which every repeated phrase of every length shows as a run of neighbouring suffixes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lexomira {

// The suffixes of text (values in [0, upper], below 2^31) in ascending order, by induced sorting
// (SA-IS), linear in text.size(), which must be below 2^31. The text is used as scratch space and
// holds its values again on return.
std::vector<std::int32_t> buildSuffixArray(std::span<std::uint32_t> text, std::uint32_t upper);

// Replaces suffixArray's role of rank: returns plcp, where plcp[p] is the number of leading values
// the suffix at p shares with the suffix before it in the array, counting no stop value (0): a shared
// prefix ends at the first 0, so no phrase reaches past a paragraph end.
std::vector<std::int32_t> buildPermutedLcp(
    std::span<const std::uint32_t> text, const std::vector<std::int32_t>& suffixArray);

} // namespace lexomira
