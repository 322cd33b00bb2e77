// The word numbers of all counted documents in one array (0 after each paragraph). On Linux it is a
// mapping of its own that grows with mremap, which moves the pages instead of copying them, so the
// old and the new array never coexist; the whole mapping asks for huge pages, since advice on part of
// it would split it in two and mremap refuses to move a split mapping.
#pragma once

#include "counting/HugePages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace lexomira {

class WordSequence {
public:
    WordSequence() = default;
    WordSequence(const WordSequence&) = delete;
    WordSequence& operator=(const WordSequence&) = delete;
    ~WordSequence() { release(); }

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
    std::span<const std::uint32_t> span() const { return { m_data, m_size }; }
    std::span<std::uint32_t> span() { return { m_data, m_size }; }

private:
#ifdef __linux__
    static constexpr std::size_t pageSize = 4096;
    static std::size_t mappedBytes(std::size_t capacity)
    {
        return (capacity * sizeof(std::uint32_t) + pageSize - 1) & ~(pageSize - 1);
    }

    void reallocate(std::size_t capacity)
    {
        const std::size_t bytes = mappedBytes(capacity);
        void* grown = m_data == nullptr
            ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
            : mremap(m_data, mappedBytes(m_capacity), bytes, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        if (bytes >= (4U << 20))
            madvise(grown, bytes, MADV_HUGEPAGE); // advice only: failure is harmless
        m_data = static_cast<std::uint32_t*>(grown);
        m_capacity = bytes / sizeof(std::uint32_t);
    }
    void release()
    {
        if (m_data != nullptr)
            munmap(m_data, mappedBytes(m_capacity));
    }
#else
    void reallocate(std::size_t capacity)
    {
        void* grown = std::realloc(m_data, capacity * sizeof(std::uint32_t));
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<std::uint32_t*>(grown);
        m_capacity = capacity;
    }
    void release()
    {
        std::free(m_data);
    }
#endif

    std::uint32_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

} // namespace lexomira
