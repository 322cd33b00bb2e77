// Fuzz target for the RTF reader, called directly so that every input is read as RTF. Any input
// must end in text or a failure with a reason; never a crash or a hang, and never more text than
// the input can spell.
#include "documents/ByteSource.h"
#include "documents/RtfReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const lexomira::documents::MemoryByteSource source(reinterpret_cast<const char*>(data), size);
    const lexomira::DocumentText result = lexomira::documents::readRtfDocument(source);
    if (result.ok()) {
        // Word's text of a story always ends with a paragraph mark.
        if (!result.text.isEmpty() && result.text.back() != QChar(13))
            std::abort();
        // No token gives more than two UTF-16 code units per byte it spans.
        if (static_cast<std::size_t>(result.text.size()) > 2 * size + 1)
            std::abort();
    } else if (!result.text.isEmpty() || result.reason().isEmpty()) {
        std::abort();
    }
    return 0;
}
