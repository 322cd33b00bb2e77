// Shared passages: the longest runs of words that documents have in common. A passage is a run of at
// least a given number of words inside one paragraph, met in at least two documents, that cannot be
// extended by a word to the left or to the right and keep all its occurrences (an occurrence at a
// paragraph's start cannot be extended to the left, one at its end not to the right).
#pragma once

#include "counting/PhraseTable.h"

#include <cstdint>
#include <span>
#include <vector>

namespace lexomira {

class DocumentSpans;
class Vocabulary;

// The shortest passage listed unless another length is asked for.
inline constexpr std::uint32_t defaultPassageMinimumWords = 8;

struct SharedPassages {
    std::vector<PhraseRow> rows; // longest first, then most frequent, then in phrase order
    std::vector<std::uint32_t> ranges; // the documents each passage occurs in
};

// The passages of at least minimumWords words (at least 1) in tokens (word numbers, 0 after every
// paragraph, every document ending with 0), from a suffix array and its longest-common-prefix array:
// each interval of suffixes sharing a prefix is right-maximal, and the walk over the intervals tells
// whether the words before its occurrences differ and whether they lie in more than one document.
// The tokens are used as scratch space and hold their values again on return.
SharedPassages findSharedPassages(std::span<std::uint32_t> tokens, const Vocabulary& vocabulary,
    const DocumentSpans& documents, std::uint32_t minimumWords);

// What findSharedPassages holds beside the tokens and its rows: about 8 bytes a word.
std::uint64_t sharedPassagesScratchBytes(std::size_t words);

} // namespace lexomira
