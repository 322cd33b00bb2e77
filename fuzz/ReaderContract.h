// What every reader promises for any input, checked by each fuzz target: text that ends with a
// paragraph mark, or a failure with a reason and no text. A broken promise aborts the run.
#pragma once

#include "documents/DocumentReader.h"
#include "documents/container/ByteSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace lexomira::fuzz {

inline void checkReaderContract(const DocumentText& result)
{
    if (result.ok()) {
        // Word's text of a story always ends with a paragraph mark.
        if (!result.text.isEmpty() && result.text.back() != QChar(13))
            std::abort();
    } else if (!result.text.isEmpty() || result.reason().isEmpty()) {
        std::abort();
    }
}

// Reads the input with one reader entry point, as if the format detection had sent it there, and
// checks the promise.
template <typename Read> void checkReaderOnBytes(const std::uint8_t* data, std::size_t size, Read read)
{
    const documents::MemoryByteSource source(reinterpret_cast<const char*>(data), size);
    checkReaderContract(read(source));
}

} // namespace lexomira::fuzz
