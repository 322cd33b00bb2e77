#include "counting/WordMap.h"

#include <cstring>
#include <stdexcept>

namespace lexomira {

WordMap::WordMap()
    : m_offsets{0}
    , m_slots(1024, Slot{0, 0})
{
}

std::uint64_t WordMap::hash(std::u16string_view word)
{
    // Four code units at a time, multiply-xorshift mixing.
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ULL;
    std::uint64_t h = k * (word.size() + 1);
    std::size_t i = 0;
    for (; i + 4 <= word.size(); i += 4) {
        std::uint64_t chunk;
        std::memcpy(&chunk, word.data() + i, sizeof chunk);
        h = (h ^ chunk) * k;
        h ^= h >> 32;
    }
    std::uint64_t tail = 0;
    for (std::size_t shift = 0; i < word.size(); ++i, shift += 16)
        tail |= std::uint64_t(word[i]) << shift;
    h = (h ^ tail) * k;
    return h ^ (h >> 31);
}

std::size_t WordMap::slotOf(std::u16string_view word, std::uint32_t h) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const Slot& s = m_slots[slot];
        if (s.id == 0 || (s.hash == h && this->word(s.id) == word))
            return slot;
    }
}

std::uint32_t WordMap::find(std::u16string_view word) const
{
    return m_slots[slotOf(word, static_cast<std::uint32_t>(hash(word)))].id;
}

std::uint32_t WordMap::insert(std::u16string_view word)
{
    const auto h = static_cast<std::uint32_t>(hash(word));
    const std::size_t slot = slotOf(word, h);
    if (m_slots[slot].id != 0)
        return m_slots[slot].id;
    if (m_pool.size() + word.size() > UINT32_MAX || size() >= UINT32_MAX / 4)
        throw std::length_error("too many distinct words");
    m_pool.insert(m_pool.end(), word.begin(), word.end());
    m_offsets.push_back(static_cast<std::uint32_t>(m_pool.size()));
    const auto id = static_cast<std::uint32_t>(size());
    m_slots[slot] = {id, h};
    if (size() * 2 > m_slots.size())
        grow();
    return id;
}

void WordMap::grow()
{
    std::vector<Slot> slots(m_slots.size() * 2, Slot{0, 0});
    const std::size_t mask = slots.size() - 1;
    for (const Slot& s : m_slots) {
        if (s.id == 0)
            continue;
        std::size_t slot = s.hash & mask;
        while (slots[slot].id != 0)
            slot = (slot + 1) & mask;
        slots[slot] = s;
    }
    m_slots.swap(slots);
}

}  // namespace lexomira
