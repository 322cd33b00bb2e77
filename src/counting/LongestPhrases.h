// The "longest only" rule over the rows of one count: a row is left out when a longer row of the same
// count holds its words as a contiguous run and is met as often. The rows that stay keep their order.
#pragma once

#include <cstdint>
#include <vector>

namespace lexomira {

class PhraseTable;

// For each row of table, whether it stays under the rule. Frequency never grows as a phrase is
// extended, so a longer row met as often as row P exists exactly when a row of the next longer length
// of the table, made of P and the words around P's first occurrence, is met as often: each row is
// checked against those few windows in a hash of the rows, in time linear in the rows and their words.
std::vector<bool> longestRowFlags(const PhraseTable& table);

// The indices of the rows that stay, in order.
std::vector<std::uint32_t> longestRowIndices(const PhraseTable& table);

} // namespace lexomira
