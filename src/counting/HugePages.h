// Large arrays of the counting run ask for transparent huge pages before they are first touched:
// one page fault per 2 MiB instead of per 4 KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace lexomira {

inline void adviseHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes)
{
#ifdef __linux__
    constexpr std::uintptr_t hugePage = 2U << 20;
    if (bytes < 2 * hugePage)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > begin)
        madvise(
            reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // advice only: failure is harmless
#endif
}

// Frees a vector's storage at once: assigning {} or clear() keeps the capacity.
template <typename T> void releaseStorage(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}

// Reserves room for `count` elements and advises huge pages for it.
template <typename T> void reserveLarge(std::vector<T>& v, std::size_t count)
{
    v.reserve(count);
    adviseHugePages(v.data(), count * sizeof(T));
}

} // namespace lexomira
