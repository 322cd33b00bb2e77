// The order and the selection of the rows a results list shows: the rows of a PhraseTable sorted by a
// column and filtered by a PhraseFilter. Made by `makeShownOrder`, on the calling thread or a worker,
// while the list reads what is ready: the sorted order once `sorted` is set, and the first `found` rows
// of the filter's result as they come. Four bytes per row: an order takes the model rows it shows.
#pragma once

#include "results/PhraseFilter.h"

#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace lexomira {

class PhraseTable;

struct ShownOrder {
    // What to make. Column -1 is the table's own order; 0 is phrase order, 1 the word count, 2 the
    // frequency, 3 the range; rows that tie keep the table's order.
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    PhraseFilter filter;
    // Keep only the rows the longest-only rule keeps (LongestPhrases.h); its flags, per table row, are
    // made with the order unless an earlier order's are handed in.
    bool longestOnly = false;
    std::shared_ptr<const std::vector<bool>> longestRows;
    bool filtering = false; // the filter or the longest-only rule leaves rows out

    // The table's rows in the sorted order: complete once `sortReady` is set, and not changed after.
    std::vector<std::uint32_t> sorted;
    std::atomic<bool> sortReady { false };
    // The rows the filter kept, in the shown order; the first `found` are written. A narrowing filter
    // starts with the rows another filter kept (the first `candidates`) and keeps some of them in place.
    std::unique_ptr<std::uint32_t[]> shown;
    bool narrowing = false;
    std::size_t candidates = 0;
    std::atomic<std::size_t> found { 0 };

    std::atomic<bool> stop { false }; // asks the maker to give up
    std::atomic<bool> finished { false };
};

// Makes the order's sorted rows (unless ready) and then its filtered rows. Returns early, with
// `finished` unset, once `stop` is set.
void makeShownOrder(const PhraseTable& table, ShownOrder& order);

} // namespace lexomira
