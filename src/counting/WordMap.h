// A map from UTF-16 words to dense ids 1, 2, 3 ... that keeps every word once in one pool.
// Open addressing over a power-of-two slot table; built for millions of short keys.
#pragma once

#include "counting/WordSequence.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace lexomira {

class WordMap {
public:
    WordMap();

    // The id of word, 0 when absent.
    std::uint32_t find(std::u16string_view word) const;
    // The id of word, adding it when absent.
    std::uint32_t insert(std::u16string_view word) { return insert(word, hash(word)); }
    // The same with the word's hash already known.
    std::uint32_t insert(std::u16string_view word, std::uint64_t hash);
    // Asks the processor to fetch the slot where a word of this hash is looked up first.
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(&m_slots.get()[homeOf(hash)]); }
    // Once that slot has arrived: asks for the letters of the word it holds, which a lookup compares.
    void prefetchWord(std::uint64_t hash) const
    {
        const Slot& s = m_slots.get()[homeOf(hash)];
        if (s.id != 0)
            __builtin_prefetch(m_pool.data() + s.offset);
    }

    std::size_t size() const { return m_offsets.size() - 1; }
    std::u16string_view word(std::uint32_t id) const
    {
        return { m_pool.data() + m_offsets[id - 1], m_offsets[id] - m_offsets[id - 1] };
    }

    static std::uint64_t hash(std::u16string_view word);

private:
    std::size_t homeOf(std::uint64_t hash) const
    {
        return static_cast<std::uint32_t>(hash) & (m_slotCount - 1);
    }
    std::size_t slotOf(std::u16string_view word, std::uint32_t hash) const;
    void grow();

    // The word's place in the pool is kept in its slot, so that a lookup reads the slot and the
    // letters and nothing in between.
    struct Slot {
        std::uint32_t id; // 0 = empty
        std::uint32_t hash; // low bits of the word's hash, to skip most string compares
        std::uint32_t offset;
        std::uint32_t length;
    };

    // Both grow by moving their pages rather than copying them.
    MappedArray<char16_t> m_pool;
    MappedArray<std::uint32_t> m_offsets; // word i (1-based) is m_pool[m_offsets[i-1], m_offsets[i])
    struct FreeSlots {
        void operator()(Slot* slots) const { std::free(slots); }
    };
    using SlotTable = std::unique_ptr<Slot[], FreeSlots>;
    // Zeroed slots; tables of 2 MiB and more start on a huge-page boundary.
    static SlotTable allocateSlots(std::size_t count);

    SlotTable m_slots;
    std::size_t m_slotCount = 0;
};

} // namespace lexomira
