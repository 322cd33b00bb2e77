/*
 * Builds the order in which result rows are shown. When a sort column is set and the sort is not
 * yet marked ready, every row index is ordered into sorted. Then the longest-row flags are made
 * once, and, when filtering, the rows passing the filter are collected into shown. A narrowing
 * pass filters the previous shown list in place. A set stop flag makes the sort or the filter
 * throw Stopped, which makeShownOrder catches without setting finished.
 */
#include "results/ShownOrder.h"

#include "counting/LongestPhrases.h"

#include "counting/PhraseTable.h"
#include "counting/WordSequence.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace lexomira {
namespace {

// Thrown by a comparison when the order is to be given up.
struct Stopped { };

// Polls the stop flag every 2^18 calls, from a comparison or a loop.
class StopCheck {
public:
    explicit StopCheck(const ShownOrder& order)
        : m_order(order)
    {
    }
    void operator()()
    {
        // The mask 0x3FFFF means only every 262,144th call reads the flag, which keeps the check
        // cheap inside a comparator.
        if ((++m_calls & 0x3FFFF) == 0 && m_order.stop.load(std::memory_order_relaxed))
            throw Stopped();
    }

private:
    const ShownOrder& m_order;
    std::size_t m_calls = 0;
};

void sortByPhrase(const PhraseTable& table, std::vector<std::uint32_t>& rows, StopCheck& check)
{
    // Each row's first word numbers, read once, order most pairs without reading their words again.
    struct Keyed {
        std::array<std::uint32_t, 3> prefix;
        std::uint32_t row;
        bool exact;
    };
    std::vector<Keyed> keyed(rows.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        table.prefetchWordNumbers(i + 16);
        keyed[i].row = rows[i];
        keyed[i].exact = table.phrasePrefix(rows[i], keyed[i].prefix);
        check();
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        check();
        // The three word numbers settle a pair only when both rows' phrasePrefix calls returned
        // true and the prefixes differ. Any other pair falls back to phraseLess.
        if (a.exact && b.exact && a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return table.phraseLess(a.row, b.row);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        rows[i] = keyed[i].row;
}

// A stable sort of the rows by a whole-number key: counted when the keys are small, as word counts and
// ranges are; compared otherwise.
template <typename Key>
void sortByKey(std::vector<std::uint32_t>& rows, bool descending, Key key, StopCheck& check)
{
    const std::size_t count = rows.size();
    std::uint64_t largest = 0;
    for (std::size_t row = 0; row < count; ++row)
        largest = std::max<std::uint64_t>(largest, key(row));
    // Below 2^24 (16,777,216) the counting array stays bounded; larger keys use the stable
    // comparison sort. Either way rows is refilled with row indices, whatever it held before.
    if (largest < (std::uint64_t(1) << 24)) {
        std::vector<std::size_t> starts(std::size_t(largest) + 2, 0);
        for (std::size_t row = 0; row < count; ++row) {
            const std::uint64_t k = key(row);
            // Each count goes one slot up, so after partial_sum starts[k] is the first place for
            // key k, and descending maps k to largest - k. For keys 2, 0, 2 in ascending order,
            // the counts 0,1,0,2 sum to 0,1,1,3 and the rows land as 1, 0, 2, with equal keys in
            // row order.
            ++starts[std::size_t(descending ? largest - k : k) + 1];
        }
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        for (std::uint32_t row = 0; row < count; ++row) {
            const std::uint64_t k = key(row);
            rows[starts[std::size_t(descending ? largest - k : k)]++] = row;
            check();
        }
        return;
    }
    std::iota(rows.begin(), rows.end(), 0U);
    std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) {
        check();
        return descending ? key(b) < key(a) : key(a) < key(b);
    });
}

void sortRows(const PhraseTable& table, ShownOrder& order, StopCheck& check)
{
    std::vector<std::uint32_t>& rows = order.sorted;
    rows.resize(table.size());
    const bool descending = order.sortOrder == Qt::DescendingOrder;
    switch (order.sortColumn) {
    case 0:
        std::iota(rows.begin(), rows.end(), 0U);
        sortByPhrase(table, rows, check);
        // Phrases are all different, so the order is complete.
        if (descending)
            std::reverse(rows.begin(), rows.end());
        break;
    case 1:
        sortByKey(
            rows, descending, [&](std::size_t row) { return table.row(row).words; }, check);
        break;
    case 2:
        sortByKey(
            rows, descending, [&](std::size_t row) { return table.row(row).frequency; }, check);
        break;
    default:
        // With no ranges every key is 0, so the counting sort leaves the rows in table order.
        sortByKey(
            rows, descending, [&](std::size_t row) { return table.hasRanges() ? table.range(row) : 0U; },
            check);
    }
}

void filterRows(const PhraseTable& table, ShownOrder& order)
{
    const std::uint32_t* tokens = table.tokens()->data();
    const bool sorted = order.sortColumn >= 0;
    // Narrowing refilters the candidates already in shown. Otherwise every row is a candidate,
    // taken in sorted order when a sort column is set.
    const std::size_t count = order.narrowing ? order.candidates : table.size();
    if (!order.narrowing)
        order.shown.reset(new std::uint32_t[std::max<std::size_t>(count, 1)]); // pages are touched as written
    std::uint32_t* shown = order.shown.get();
    const auto rowAt = [&](std::size_t i) -> std::uint32_t {
        if (order.narrowing)
            return shown[i]; // read before the same place or a later one is written
        return sorted ? order.sorted[i] : std::uint32_t(i);
    };
    const std::vector<bool>* longest = order.longestOnly ? order.longestRows.get() : nullptr;
    std::size_t found = 0;
    constexpr std::size_t ahead = 16;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + ahead < count)
            __builtin_prefetch(tokens + table.row(rowAt(i + ahead)).position);
        const std::uint32_t row = rowAt(i);
        const PhraseRow& phrase = table.row(row);
        if ((longest == nullptr || (*longest)[row])
            && order.filter.matches({ tokens + phrase.position, phrase.words }))
            shown[found++] = row;
        // Every 4,096 rows the count so far is published with release ordering for another thread,
        // and the stop flag is read.
        if ((i & 0xFFF) == 0xFFF) {
            order.found.store(found, std::memory_order_release);
            if (order.stop.load(std::memory_order_relaxed))
                throw Stopped();
        }
    }
    order.found.store(found, std::memory_order_release);
}

} // namespace

void makeShownOrder(const PhraseTable& table, ShownOrder& order)
{
    StopCheck check(order);
    try {
        // A sort already marked ready is reused, so a later call that changes only the filter
        // skips it.
        if (order.sortColumn >= 0 && !order.sortReady.load(std::memory_order_acquire)) {
            sortRows(table, order, check);
            order.sortReady.store(true, std::memory_order_release);
        }
        if (order.longestOnly && !order.longestRows)
            order.longestRows = std::make_shared<const std::vector<bool>>(longestRowFlags(table));
        if (order.filtering)
            filterRows(table, order);
        // This is reached only when nothing stopped. On Stopped, finished keeps its earlier value,
        // and sortReady stays unset if the sort was what stopped.
        order.finished.store(true, std::memory_order_release);
    } catch (const Stopped&) {
    }
}

} // namespace lexomira
