// How much of a zip package's parts the readers inflate, the same for every package format.
#pragma once

#include <cstdint>

namespace lexomira::documents {

struct PackageLimits {
    static constexpr std::uint64_t kMaxMainPart = std::uint64_t { 1 } << 30; // inflated bytes
    static constexpr std::uint64_t kMaxSmallPart = 16 * 1024 * 1024; // content types, relationships, styles
    static constexpr std::uint64_t kMaxAltChunkPart
        = 128 * 1024 * 1024; // a part altChunk imports, held in memory
};

} // namespace lexomira::documents
