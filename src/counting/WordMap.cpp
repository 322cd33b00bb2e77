/*
 * Gives each distinct UTF-16 word a dense id from 1. The word's letters go once into m_pool and
 * its end offset into m_offsets, and a slot in a linear-probing table holds its id, low hash bits,
 * offset and length. insert and find both probe through slotOf, which stops at the word's slot or
 * at the empty slot where it belongs, so find reads id 0 for an absent word. The table doubles
 * once it is more than half full.
 */
#include "counting/WordMap.h"

#include "counting/HugePages.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace lexomira {

WordMap::WordMap()
    : m_slots(allocateSlots(1024))
    , m_slotCount(1024)
{
    // The leading 0 lets word(id) read m_offsets[id - 1] for id 1, and it makes size() 0 while the
    // map is empty.
    m_offsets.pushBack(0);
}

namespace {

// Up to four code units as one number.
inline std::uint64_t packShort(const char16_t* p, std::size_t units)
{
    std::uint64_t v = 0;
    // Units land low to high, 16 bits each, so "ab" gives p[0] | p[1] << 16, and a units of 0
    // gives 0.
    switch (units) {
    case 4:
        v |= std::uint64_t(p[3]) << 48;
        [[fallthrough]];
    case 3:
        v |= std::uint64_t(p[2]) << 32;
        [[fallthrough]];
    case 2:
        v |= std::uint64_t(p[1]) << 16;
        [[fallthrough]];
    case 1:
        v |= std::uint64_t(p[0]);
    }
    return v;
}

inline std::uint64_t load4(const char16_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Most words are a few letters long: compared here in 8-byte steps rather than through memcmp.
inline bool sameLetters(const char16_t* stored, std::u16string_view word)
{
    const char16_t* p = word.data();
    std::size_t n = word.size();
    for (; n >= 4; n -= 4, p += 4, stored += 4) {
        if (load4(p) != load4(stored))
            return false;
    }
    for (; n > 0; --n) {
        if (*p++ != *stored++)
            return false;
    }
    return true;
}

} // namespace

std::uint64_t WordMap::hash(std::u16string_view word)
{
    // Most words are short: one or two loads and two multiplications.
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ULL;
    constexpr std::uint64_t k2 = 0xC2B2AE3D27D4EB4FULL;
    const char16_t* p = word.data();
    const std::size_t n = word.size();
    std::uint64_t a, b;
    // For 5 to 8 units the two loads overlap: 6 units read units 0-3 and then 2-5. Longer words
    // fold in each middle block of four, then the last four, so 9 units mix units 4-7 and then
    // 5-8.
    if (n <= 4) {
        a = packShort(p, n);
        b = n;
    } else if (n <= 8) {
        a = load4(p);
        b = load4(p + n - 4) + n;
    } else {
        a = load4(p);
        b = n;
        for (std::size_t i = 4; i + 4 < n; i += 4)
            b = (b ^ load4(p + i)) * k1 + (b >> 29);
        b ^= load4(p + n - 4);
    }
    std::uint64_t h = (a * k1) ^ (b * k2);
    // The fold makes the low 32 bits, the only ones the table keeps, depend on the high half too.
    return h ^ (h >> 32);
}

std::size_t WordMap::slotOf(std::u16string_view word, std::uint32_t h) const
{
    const std::size_t mask = m_slotCount - 1;
    // The probe ends because grow keeps at least half the slots empty, and the stored 32-bit hash
    // is compared before the letters.
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const Slot& s = m_slots[slot];
        if (s.id == 0
            || (s.hash == h && s.length == word.size() && sameLetters(m_pool.data() + s.offset, word)))
            return slot;
    }
}

std::uint32_t WordMap::find(std::u16string_view word) const
{
    return m_slots[slotOf(word, static_cast<std::uint32_t>(hash(word)))].id;
}

std::uint32_t WordMap::insert(std::u16string_view word, std::uint64_t fullHash)
{
    const auto h = static_cast<std::uint32_t>(fullHash);
    const std::size_t slot = slotOf(word, h);
    if (m_slots[slot].id != 0)
        return m_slots[slot].id;
    // This is checked before anything is stored, so a throw leaves the map unchanged; pool offsets
    // and ids must fit in 32 bits.
    if (m_pool.size() + word.size() > UINT32_MAX || size() >= UINT32_MAX / 4)
        throw std::length_error(
            "too many distinct words: a count holds at most 1,073,741,823 different words "
            "and 4,294,967,295 characters of different words");
    const auto offset = static_cast<std::uint32_t>(m_pool.size());
    m_pool.append(std::span<const char16_t>(word.data(), word.size()));
    m_offsets.pushBack(static_cast<std::uint32_t>(m_pool.size()));
    // The id is taken after the push, so the first word gets id 1.
    const auto id = static_cast<std::uint32_t>(size());
    m_slots[slot] = { id, h, offset, static_cast<std::uint32_t>(word.size()) };
    // With 1024 slots, the 513th word doubles the table to 2048.
    if (size() * 2 > m_slotCount)
        grow();
    return id;
}

WordMap::SlotTable WordMap::allocateSlots(std::size_t count)
{
    constexpr std::size_t hugePage = std::size_t { 2 } << 20;
    const std::size_t bytes = count * sizeof(Slot);
    Slot* slots = nullptr;
    if (bytes >= hugePage) {
        // aligned_alloc needs a size that is a multiple of the alignment, so the request is
        // rounded up to whole 2 MiB pages. Unlike calloc, it returns unzeroed memory, hence the
        // memset that makes every id 0 (empty).
        slots = static_cast<Slot*>(std::aligned_alloc(hugePage, (bytes + hugePage - 1) & ~(hugePage - 1)));
        if (slots) {
            adviseHugePages(slots, bytes);
            std::memset(static_cast<void*>(slots), 0, bytes);
        }
    } else {
        slots = static_cast<Slot*>(std::calloc(count, sizeof(Slot)));
    }
    if (!slots)
        throw std::bad_alloc();
    return SlotTable(slots);
}

void WordMap::grow()
{
    const std::size_t count = m_slotCount * 2;
    SlotTable slots = allocateSlots(count);
    const std::size_t mask = count - 1;
    for (std::size_t i = 0; i < m_slotCount; ++i) {
        const Slot& s = m_slots[i];
        if (s.id == 0)
            continue;
        // Placement uses only the stored hash bits, and since the words are all distinct, no
        // letters need comparing.
        std::size_t slot = s.hash & mask;
        while (slots[slot].id != 0)
            slot = (slot + 1) & mask;
        slots[slot] = s;
    }
    m_slots = std::move(slots);
    m_slotCount = count;
}

} // namespace lexomira
