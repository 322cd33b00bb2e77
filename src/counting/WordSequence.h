// Arrays of the counting run that grow to sizes known only at the end: the word numbers of all
// counted documents (0 after each paragraph), and the letters and word ends of the word maps. On Linux
// each is a mapping of its own that grows with mremap, which moves the pages instead of copying them,
// so the old and the new array never coexist and no page is touched twice; the whole mapping asks for
// huge pages, since advice on part of it would split it in two and mremap refuses to move a split
// mapping.
#pragma once

#include "counting/HugePages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace lexomira {

template <typename T> class MappedArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    MappedArray() = default;
    MappedArray(const MappedArray&) = delete;
    MappedArray& operator=(const MappedArray&) = delete;
    MappedArray(MappedArray&& other) noexcept { take(other); }
    MappedArray& operator=(MappedArray&& other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~MappedArray() { release(); }

    void append(std::span<const T> items)
    {
        if (m_size + items.size() > m_capacity)
            reallocate(std::max(m_size + items.size(), m_capacity + m_capacity / 2 + 4096));
        if (!items.empty())
            std::memcpy(m_data + m_size, items.data(), items.size_bytes());
        m_size += items.size();
    }
    void pushBack(T item)
    {
        if (m_size == m_capacity)
            reallocate(m_capacity + m_capacity / 2 + 4096);
        m_data[m_size++] = item;
    }
    void shrinkToFit()
    {
        if (m_size < m_capacity && m_size > 0)
            reallocate(m_size);
    }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    T operator[](std::size_t i) const { return m_data[i]; }
    T& operator[](std::size_t i) { return m_data[i]; }
    std::span<const T> span() const { return { m_data, m_size }; }
    std::span<T> span() { return { m_data, m_size }; }

private:
    void take(MappedArray& other)
    {
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_data = nullptr;
        other.m_size = other.m_capacity = 0;
    }

#ifdef __linux__
    static constexpr std::size_t pageSize = 4096;
    static std::size_t mappedBytes(std::size_t capacity)
    {
        return (capacity * sizeof(T) + pageSize - 1) & ~(pageSize - 1);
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
        m_data = static_cast<T*>(grown);
        m_capacity = bytes / sizeof(T);
    }
    void release()
    {
        if (m_data != nullptr)
            munmap(m_data, mappedBytes(m_capacity));
    }
#else
    void reallocate(std::size_t capacity)
    {
        void* grown = std::realloc(m_data, capacity * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<T*>(grown);
        m_capacity = capacity;
    }
    void release()
    {
        std::free(m_data);
    }
#endif

    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// The word numbers of all counted documents in one array, 0 after each paragraph.
class WordSequence : public MappedArray<std::uint32_t> { };

} // namespace lexomira
