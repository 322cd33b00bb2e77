// Counting within a memory budget. When the rows of a count would not fit, the phrases are counted
// in passes, each over the phrases whose first word lies in one range of word numbers (a shard); each
// pass's sorted rows go to a file in a private temporary folder, and the files are merged into the
// rows one pass would give, which are kept in a file too (see RowArray). The files' names are removed
// as soon as they are open, so that nothing is left behind, even when the process is killed.
#pragma once

#include "counting/PhraseCounter.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace lexomira {

struct CountingPass {
    std::size_t pass = 0; // 1, 2, ...; 0 while the passes' rows are merged
    std::size_t passes = 0; // passes expected so far (the count may need more)
    QString firstWord, lastWord; // the range of first words of this pass
};

struct MemoryBudget {
    std::uint64_t bytes = 0; // 0: no limit, one pass
    // Before each pass and before the merge, when the count runs in passes.
    std::function<void(const CountingPass&)> pass;
    // Once, when the memory the count holds before counting (the words of all documents, the
    // vocabulary), heldBytes, leaves nothing of the budget: the count goes on in many small passes.
    std::function<void(std::uint64_t heldBytes)> tooSmall;
};

// The rows (and with documents and ranges, their ranges) of countRepeatedPhrases(tokens, vocabulary,
// lengths, minimumFrequency, method, documents, ranges, sortingStarts, {}, threads), counted in as many
// passes as the budget needs, with their files in the system's temporary folder; sortingStarts is asked
// before each pass sorts, and true stops with no rows. Counted in passes, the rows and ranges are mapped
// from files, and rows whose range is below minimumRange are left out as they are merged (a count in
// one pass leaves that to PhraseTable::keepRowsWithRange). Each pass counts on `threads` threads, and the
// budget holds the tables each of them needs. Throws std::runtime_error when the temporary files
// cannot be written or read; they are removed whatever happens. watch, when given, follows each pass's
// count on threads, and may stop the count between ranges of first words and between passes.
RowArray<PhraseRow> countWithinBudget(std::span<std::uint32_t> tokens, const Vocabulary& vocabulary,
    const std::vector<int>& lengths, std::uint32_t minimumFrequency, CountingMethod method,
    const MemoryBudget& budget, const DocumentSpans* documents = nullptr,
    RowArray<std::uint32_t>* ranges = nullptr, std::uint32_t minimumRange = 1,
    const std::function<bool()>& sortingStarts = {}, std::size_t threads = 1,
    const CountingWatch* watch = nullptr);

} // namespace lexomira
