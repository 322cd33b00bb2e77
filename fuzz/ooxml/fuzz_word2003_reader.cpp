// Fuzz target for the Word 2003 XML reader (one w:wordDocument file). Any input must end in text or
// a failure with a reason; never a crash or a hang.
#include "ReaderContract.h"

#include "documents/ooxml/WordXmlReaders.h"

#include <cstddef>
#include <cstdint>

using namespace lexomira::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lexomira::fuzz::checkReaderOnBytes(
        data, size, [](const ByteSource& source) { return readWord2003Xml(source); });
    return 0;
}
