// Fuzz target for the RTF reader, called directly so that every input is read as RTF. Any input
// must end in text or a failure with a reason; never a crash or a hang, and never more text than
// the input can spell.
#include "ReaderContract.h"

#include "documents/container/ByteSource.h"
#include "documents/rtf/RtfReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const lexomira::documents::MemoryByteSource source(reinterpret_cast<const char*>(data), size);
    const lexomira::DocumentText result = lexomira::documents::readRtfDocument(source);
    lexomira::fuzz::checkReaderContract(result);
    // No token gives more than two UTF-16 code units per byte it spans.
    if (result.ok() && static_cast<std::size_t>(result.text.size()) > 2 * size + 1)
        std::abort();
    return 0;
}
