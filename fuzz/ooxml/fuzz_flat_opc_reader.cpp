// Fuzz target for the flat OPC reader (Word's XML package: the parts inline in one pkg:package
// file). Any input must end in text or a failure with a reason; never a crash or a hang.
#include "ReaderContract.h"

#include "documents/ooxml/WordXmlReaders.h"

#include <cstddef>
#include <cstdint>

using namespace lexomira::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lexomira::fuzz::checkReaderOnBytes(
        data, size, [](const ByteSource& source) { return readFlatOpc(source); });
    return 0;
}
