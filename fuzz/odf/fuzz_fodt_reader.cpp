// Fuzz target for the flat OpenDocument reader (.fodt: one office:document file). Any input must
// end in text or a failure with a reason; never a crash or a hang.
#include "ReaderContract.h"

#include "documents/odf/OpenDocumentReader.h"

#include <cstddef>
#include <cstdint>

using namespace lexomira::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lexomira::fuzz::checkReaderOnBytes(
        data, size, [](const ByteSource& source) { return readFlatOpenDocument(source); });
    return 0;
}
