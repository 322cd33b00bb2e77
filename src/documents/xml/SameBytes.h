// Names, prefixes and namespace URIs compared eight bytes at a time: the scanner and the handlers
// compare them for every element, and a call to memcmp for each costs more than the compare.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace lexomira::documents {

inline bool sameBytes(std::string_view a, std::string_view b)
{
    std::size_t n = a.size();
    if (n != b.size())
        return false;
    const char* x = a.data();
    const char* y = b.data();
    if (x == y)
        return true;
    if (n >= 8) {
        // Whole words, the last one overlapping the one before when the length is no multiple of 8.
        const auto word = [](const char* p) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            return w;
        };
        const char* lastX = x + n - 8;
        const char* lastY = y + n - 8;
        for (; x < lastX; x += 8, y += 8)
            if (word(x) != word(y))
                return false;
        return word(lastX) == word(lastY);
    }
    for (; n > 0; --n)
        if (*x++ != *y++)
            return false;
    return true;
}

} // namespace lexomira::documents
