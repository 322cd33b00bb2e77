#include "counting/WordMap.h"

#include <stdexcept>

namespace lexomira {

WordMap::WordMap()
    : m_offsets{0}
    , m_slots(1024, 0)
{
}

std::uint64_t WordMap::hash(std::u16string_view word)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ word.size();
    for (const char16_t c : word)
        h = (h ^ c) * 0x100000001B3ULL;
    return h ^ (h >> 29);
}

std::size_t WordMap::slotOf(std::u16string_view word, std::uint64_t h) const
{
    const std::size_t mask = m_slots.size() - 1;
    const auto shortHash = static_cast<std::uint32_t>(h);
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t id = m_slots[slot];
        if (id == 0 || (m_hashes[id - 1] == shortHash && this->word(id) == word))
            return slot;
    }
}

std::uint32_t WordMap::find(std::u16string_view word) const
{
    return m_slots[slotOf(word, hash(word))];
}

std::uint32_t WordMap::insert(std::u16string_view word)
{
    const std::uint64_t h = hash(word);
    std::size_t slot = slotOf(word, h);
    if (m_slots[slot] != 0)
        return m_slots[slot];
    if (m_pool.size() + word.size() > UINT32_MAX || size() >= UINT32_MAX - 1)
        throw std::length_error("too many distinct words");
    m_pool.insert(m_pool.end(), word.begin(), word.end());
    m_offsets.push_back(static_cast<std::uint32_t>(m_pool.size()));
    m_hashes.push_back(static_cast<std::uint32_t>(h));
    const auto id = static_cast<std::uint32_t>(size());
    m_slots[slot] = id;
    if (size() * 2 > m_slots.size())
        grow();
    return id;
}

void WordMap::grow()
{
    std::vector<std::uint32_t> slots(m_slots.size() * 2, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t id = 1; id <= size(); ++id) {
        std::size_t slot = m_hashes[id - 1] & mask;
        while (slots[slot] != 0)
            slot = (slot + 1) & mask;
        slots[slot] = id;
    }
    m_slots.swap(slots);
}

}  // namespace lexomira
