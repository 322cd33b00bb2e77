// The memory a count may use: sizes as users write them ("512M", "2G"), the default share of the
// machine's memory, and what the process holds now.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace lexomira {

// The largest memory limit taken: all the address space a process of this machine may have.
inline constexpr std::uint64_t largestMemorySize = std::uint64_t(128) << 40;

// "1500000", "512K", "512M", "2G", "1.5G", "1T" (binary units, case-insensitive, an optional trailing
// "B" or "iB") in bytes; nothing when the text is not such a size, is below one mebibyte or is above
// largestMemorySize.
std::optional<std::uint64_t> parseMemorySize(const QString& text);
// True when text is a size, but above largestMemorySize ("1P", "20000T").
bool isMemorySizeTooLarge(const QString& text);

// A size in the same units for messages: "512 MiB", "2.5 GiB".
QString describeMemorySize(std::uint64_t bytes);

// 60% of the physical memory: a count within it leaves the desktop room and never drives it into swap.
// At most half the address space the process may use, when that is capped.
std::uint64_t defaultMemoryBudget();

// The memory the process holds now (resident set), or 0 where that cannot be told.
std::uint64_t residentMemory();

// Gives the memory the allocator keeps of freed blocks back to the system (in every arena), so that a
// large table, once freed, no longer holds memory.
void returnFreedMemory();

} // namespace lexomira
