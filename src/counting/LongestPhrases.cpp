#include "counting/LongestPhrases.h"

#include "counting/PhraseTable.h"
#include "counting/WordSequence.h"

#include <algorithm>
#include <bit>
#include <span>

namespace lexomira {
namespace {

constexpr std::uint64_t hashBase = 0x9E3779B97F4A7C15ULL; // odd: powers never vanish modulo 2^64

// Hashes of every window of a stretch of words, from the stretch's prefix hashes.
class WindowHashes {
public:
    explicit WindowHashes(std::size_t longest)
    {
        m_powers.resize(longest + 1, 1);
        for (std::size_t i = 1; i <= longest; ++i)
            m_powers[i] = m_powers[i - 1] * hashBase;
    }

    void take(std::span<const std::uint32_t> words)
    {
        m_prefix.assign(words.size() + 1, 0);
        for (std::size_t i = 0; i < words.size(); ++i)
            m_prefix[i + 1] = m_prefix[i] * hashBase + words[i] + 1;
    }
    // The hash of words [from, from + length) of the stretch.
    std::uint64_t window(std::size_t from, std::size_t length) const
    {
        return m_prefix[from + length] - m_prefix[from] * m_powers[length];
    }

private:
    std::vector<std::uint64_t> m_powers;
    std::vector<std::uint64_t> m_prefix;
};

// A window's key: its words' hash mixed with its frequency, so that rows met a different number of
// times rarely share a slot.
std::uint64_t slotKey(std::uint64_t wordsHash, std::uint32_t frequency)
{
    std::uint64_t key = wordsHash ^ (std::uint64_t(frequency) * 0xC2B2AE3D27D4EB4FULL);
    key ^= key >> 31;
    key *= 0xBF58476D1CE4E5B9ULL;
    return key ^ (key >> 29);
}

// The rows of some lengths by their words and frequency: open addressing over row numbers, each slot
// holding the upper half of its row's key beside the row's number, so that a look-up reads another row
// only when that half matches.
class RowIndex {
public:
    RowIndex(const PhraseTable& table, std::size_t rows)
        : m_table(table)
        , m_tokens(table.tokens()->span())
    {
        m_slots.assign(std::bit_ceil(std::max<std::size_t>(rows * 2, 16)), empty);
        m_mask = m_slots.size() - 1;
    }

    void insert(std::uint32_t row, std::uint64_t key)
    {
        std::size_t slot = key & m_mask;
        while (m_slots[slot] != empty)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = (key & upperHalf) | row;
    }
    // Whether a row of `words` words met `frequency` times has the words at tokens[position, ...).
    bool contains(
        std::uint64_t key, std::uint32_t position, std::uint32_t words, std::uint32_t frequency) const
    {
        for (std::size_t slot = key & m_mask; m_slots[slot] != empty; slot = (slot + 1) & m_mask) {
            if ((m_slots[slot] & upperHalf) != (key & upperHalf))
                continue;
            const PhraseRow& row = m_table.row(std::uint32_t(m_slots[slot]));
            if (row.words == words && row.frequency == frequency
                && std::equal(m_tokens.begin() + row.position, m_tokens.begin() + row.position + words,
                    m_tokens.begin() + position))
                return true;
        }
        return false;
    }

private:
    static constexpr std::uint64_t empty = UINT64_MAX; // no row number is UINT32_MAX
    static constexpr std::uint64_t upperHalf = 0xFFFFFFFF00000000ULL;
    const PhraseTable& m_table;
    std::span<const std::uint32_t> m_tokens;
    std::vector<std::uint64_t> m_slots;
    std::size_t m_mask = 0;
};

} // namespace

std::vector<bool> longestRowFlags(const PhraseTable& table)
{
    const std::size_t rows = table.size();
    std::vector<bool> keep(rows, true);
    if (rows == 0)
        return keep;
    const std::span<const std::uint32_t> tokens = table.tokens()->span();

    // Each length of the table and the next longer one.
    std::vector<std::uint32_t> lengths;
    for (std::size_t i = 0; i < rows; ++i)
        lengths.push_back(table.row(i).words);
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    if (lengths.size() < 2)
        return keep;
    const auto nextLength = [&](std::uint32_t words) {
        const auto next = std::upper_bound(lengths.begin(), lengths.end(), words);
        return next == lengths.end() ? 0U : *next;
    };

    // Only rows longer than the shortest can hold another row.
    WindowHashes hashes(lengths.back());
    std::size_t longer = 0;
    for (std::size_t i = 0; i < rows; ++i)
        longer += table.row(i).words > lengths.front() ? 1 : 0;
    RowIndex index(table, longer);
    // Rows lie in frequency order, their words anywhere in the text: each row's words are fetched a few
    // rows ahead.
    constexpr std::size_t ahead = 16;
    const auto prefetchWords = [&](std::size_t i) {
        if (i + ahead < rows)
            __builtin_prefetch(tokens.data() + table.row(i + ahead).position);
    };
    for (std::size_t i = 0; i < rows; ++i) {
        prefetchWords(i);
        const PhraseRow& row = table.row(i);
        if (row.words == lengths.front())
            continue;
        hashes.take(tokens.subspan(row.position, row.words));
        index.insert(std::uint32_t(i), slotKey(hashes.window(0, row.words), row.frequency));
    }

    for (std::size_t i = 0; i < rows; ++i) {
        prefetchWords(i);
        const PhraseRow& row = table.row(i);
        const std::uint32_t longerWords = nextLength(row.words);
        if (longerWords == 0)
            continue;
        // The words around this occurrence within its paragraph, as far as a longer row can reach.
        const std::uint32_t reach = longerWords - row.words;
        std::uint32_t from = row.position;
        while (from > 0 && row.position - from < reach && tokens[from - 1] != 0)
            --from;
        std::uint32_t to = row.position + row.words;
        while (to < tokens.size() && to - (row.position + row.words) < reach && tokens[to] != 0)
            ++to;
        if (to - from < longerWords)
            continue;
        hashes.take(tokens.subspan(from, to - from));
        for (std::uint32_t start = from; start + longerWords <= to; ++start) {
            if (start > row.position || start + longerWords < row.position + row.words)
                continue;
            const std::uint64_t key = slotKey(hashes.window(start - from, longerWords), row.frequency);
            if (index.contains(key, start, longerWords, row.frequency)) {
                keep[i] = false;
                break;
            }
        }
    }
    return keep;
}

std::vector<std::uint32_t> longestRowIndices(const PhraseTable& table)
{
    const std::vector<bool> keep = longestRowFlags(table);
    std::vector<std::uint32_t> indices;
    for (std::size_t i = 0; i < keep.size(); ++i) {
        if (keep[i])
            indices.push_back(std::uint32_t(i));
    }
    return indices;
}

} // namespace lexomira
