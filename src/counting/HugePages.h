// Large arrays of the counting run ask for transparent huge pages before they are first touched:
// one page fault per 2 MiB instead of per 4 KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace lexomira {

inline void adviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes)
{
#ifdef __linux__
    constexpr std::uintptr_t hugePage = 2U << 20;
    if (bytes < hugePage)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > begin)
        madvise(
            reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // advice only: failure is harmless
#endif
}

// An allocator whose blocks of 2 MiB and more start on a huge-page boundary and ask for huge pages
// before they are first touched: arrays of a few MiB, which a plain block would hold no whole huge
// page of, get one page fault per 2 MiB too.
template <typename T> struct HugePageAllocator {
    using value_type = T;
    static constexpr std::size_t hugePage = std::size_t { 2 } << 20;

    HugePageAllocator() = default;
    template <typename U> HugePageAllocator(const HugePageAllocator<U>&) { }

    T* allocate(std::size_t count)
    {
        if (count * sizeof(T) < hugePage)
            return std::allocator<T>().allocate(count);
        const std::size_t bytes = (count * sizeof(T) + hugePage - 1) & ~(hugePage - 1);
        void* block = std::aligned_alloc(hugePage, bytes);
        if (block == nullptr)
            throw std::bad_alloc();
        adviseHugePages(block, bytes);
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t count)
    {
        if (count * sizeof(T) < hugePage)
            std::allocator<T>().deallocate(block, count);
        else
            std::free(block);
    }
    template <typename U> bool operator==(const HugePageAllocator<U>&) const { return true; }
};

// Frees a vector's storage at once: assigning {} or clear() keeps the capacity.
template <typename T, typename Allocator> void releaseStorage(std::vector<T, Allocator>& v)
{
    std::vector<T, Allocator>().swap(v);
}

// Reserves room for `count` elements and advises huge pages for it.
template <typename T> void reserveLarge(std::vector<T>& v, std::size_t count)
{
    v.reserve(count);
    adviseHugePages(v.data(), count * sizeof(T));
}

} // namespace lexomira
