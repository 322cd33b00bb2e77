// The word numbers of all counted documents in one array (0 after each paragraph). It grows with
// realloc, which moves large blocks by remapping pages instead of copying them.
#pragma once

#include "counting/HugePages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>

namespace lexomira {

class WordSequence {
public:
    WordSequence() = default;
    WordSequence(const WordSequence&) = delete;
    WordSequence& operator=(const WordSequence&) = delete;
    ~WordSequence() { std::free(m_data); }

    void append(std::span<const std::uint32_t> words)
    {
        if (m_size + words.size() > m_capacity)
            reallocate(std::max(m_size + words.size(), m_capacity + m_capacity / 2 + 4096));
        if (!words.empty())
            std::memcpy(m_data + m_size, words.data(), words.size_bytes());
        m_size += words.size();
    }
    void shrinkToFit()
    {
        if (m_size < m_capacity && m_size > 0)
            reallocate(m_size);
    }

    std::uint32_t* data() { return m_data; }
    const std::uint32_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::uint32_t operator[](std::size_t i) const { return m_data[i]; }
    std::uint32_t& operator[](std::size_t i) { return m_data[i]; }
    std::span<const std::uint32_t> span() const { return {m_data, m_size}; }
    std::span<std::uint32_t> span() { return {m_data, m_size}; }

private:
    void reallocate(std::size_t capacity)
    {
        void* grown = std::realloc(m_data, capacity * sizeof(std::uint32_t));
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<std::uint32_t*>(grown);
        adviseHugePages(m_data + m_capacity, (capacity - std::min(capacity, m_capacity)) * sizeof(std::uint32_t));
        m_capacity = capacity;
    }

    std::uint32_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

}  // namespace lexomira
