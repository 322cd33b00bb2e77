/*
 * Builds the vocabulary from a WordMap in three passes over slices of the words, each slice on its
 * own thread. First each slice is sorted by a 64-bit key of the words' first four code units,
 * falling back to the full word on a tie, and the sorted slices are merged pairwise. Then each
 * slice records its words' ranks, its slice-relative UTF-16 and UTF-8 end offsets and whether a
 * word holds an inner control character. After the slice totals are summed into starts, the last
 * pass copies the letters and adds each slice's start to its offsets; numberOf then
 * binary-searches the result.
 */
#include "counting/Vocabulary.h"

#include "counting/WordMap.h"
#include "counting/WorkerThreads.h"
#include "text/Utf8.h"

#include <algorithm>
#include <numeric>

namespace lexomira {
namespace {

// The first four code units, big-endian, so that comparing keys compares the words' starts.
std::uint64_t prefixKey(std::u16string_view w)
{
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 4; ++i)
        key = key << 16 | (i < w.size() ? w[i] : 0);
    return key;
}

} // namespace

Vocabulary::Vocabulary(const WordMap& map, std::vector<std::uint32_t>& rankOf, std::size_t threads)
{
    const std::size_t count = map.size();
    // Each thread takes a slice of the words in every step; few words are not worth a thread.
    const std::size_t parts = std::min(std::max<std::size_t>(threads, 1), count / 8192 + 1);
    const auto slice = [&](std::size_t part) {
        return std::pair { sliceStart(count, parts, part), sliceStart(count, parts, part + 1) };
    };
    struct Entry {
        std::uint64_t key;
        std::uint32_t id;
    };
    std::vector<Entry> order(count);
    // u16string_view compares char16_t values, which are UTF-16 code units.
    const auto less = [&map](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : map.word(a.id) < map.word(b.id);
    };
    runOnThreads(parts, [&](std::size_t part) {
        const auto [from, to] = slice(part);
        for (std::size_t i = from; i < to; ++i)
            order[i] = { prefixKey(map.word(std::uint32_t(i + 1))), std::uint32_t(i + 1) };
        std::sort(order.begin() + std::ptrdiff_t(from), order.begin() + std::ptrdiff_t(to), less);
    });
    // Merges neighbouring sorted runs whose width doubles each round: with 3 parts, width 1 merges
    // parts 0 and 1, then width 2 merges that run with part 2.
    for (std::size_t width = 1; width < parts; width *= 2) {
        for (std::size_t part = 0; part + width < parts; part += 2 * width)
            std::inplace_merge(order.begin() + std::ptrdiff_t(slice(part).first),
                order.begin() + std::ptrdiff_t(slice(part + width).first),
                order.begin() + std::ptrdiff_t(slice(std::min(part + 2 * width, parts)).first), less);
    }

    // The words in order: first each slice's lengths (offsets within the slice), then, once the slices'
    // starts are known, their letters.
    rankOf.assign(count + 1, 0);
    m_offsets.assign(count + 1, 0);
    m_utf8Offsets.assign(count + 1, 0);
    m_innerControl.assign(count, 0);
    std::vector<std::uint64_t> units(parts + 1, 0), bytes(parts + 1, 0);
    runOnThreads(parts, [&](std::size_t part) {
        const auto [from, to] = slice(part);
        std::uint64_t sliceUnits = 0, sliceBytes = 0;
        for (std::size_t rank = from; rank < to; ++rank) {
            const std::u16string_view w = map.word(order[rank].id);
            // Ranks become numbers from 1, matching word(number); rankOf[0] stays 0.
            rankOf[order[rank].id] = static_cast<std::uint32_t>(rank + 1);
            sliceUnits += w.size();
            utf8::forEachByteOf(w, [&](char) { ++sliceBytes; });
            m_offsets[rank + 1] = static_cast<std::uint32_t>(sliceUnits);
            m_utf8Offsets[rank + 1] = sliceBytes;
            m_innerControl[rank] = std::any_of(w.begin() + 1, w.end(), [](char16_t c) { return c < u' '; });
        }
        units[part + 1] = sliceUnits;
        bytes[part + 1] = sliceBytes;
    });
    // Turns per-slice totals into slice starts: totals of 10, 7 and 5 units give starts 0, 10 and
    // 17 and a pool of 22 units.
    for (std::size_t part = 0; part < parts; ++part) {
        units[part + 1] += units[part];
        bytes[part + 1] += bytes[part];
    }
    m_pool.resize(units[parts]);
    m_utf8.resize(bytes[parts]);
    runOnThreads(parts, [&](std::size_t part) {
        const auto [from, to] = slice(part);
        char16_t* letters = m_pool.data() + units[part];
        char* utf8 = m_utf8.data() + bytes[part];
        for (std::size_t rank = from; rank < to; ++rank) {
            const std::u16string_view w = map.word(order[rank].id);
            letters = std::copy(w.begin(), w.end(), letters);
            utf8::forEachByteOf(w, [&](char byte) { *utf8++ = byte; });
            // Offsets were relative to the slice; adding the slice's start makes them index the
            // shared pool and UTF-8 text.
            m_offsets[rank + 1] += static_cast<std::uint32_t>(units[part]);
            m_utf8Offsets[rank + 1] += bytes[part];
        }
    });
    m_anyInnerControl = std::find(m_innerControl.begin(), m_innerControl.end(), 1) != m_innerControl.end();
}

std::uint32_t Vocabulary::numberOf(std::u16string_view word) const
{
    // high is one past the last number; the loop narrows to the first number whose word is not
    // less than the one sought.
    std::uint32_t low = 1, high = std::uint32_t(size()) + 1;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (this->word(middle) < word)
            low = middle + 1;
        else
            high = middle;
    }
    // low reaches size() + 1 when every word is smaller, which is not a valid number, so that case
    // and any mismatch give 0.
    return low <= size() && this->word(low) == word ? low : 0;
}

} // namespace lexomira
