// Fuzz target for the web archive reader (MHTML: MIME parts, transfer encodings, the HTML part).
// Any input must end in text or a failure with a reason; never a crash or a hang.
#include "ReaderContract.h"

#include "documents/html/WebArchiveReader.h"

#include <cstddef>
#include <cstdint>

using namespace lexomira::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lexomira::fuzz::checkReaderOnBytes(
        data, size, [](const ByteSource& source) { return readWebArchive(source); });
    return 0;
}
