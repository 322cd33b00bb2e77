// Fuzz target for the HTML reader (web pages saved under a Word name, in any of the encodings a
// page declares). Any input must end in text or a failure with a reason; never a crash or a hang.
#include "ReaderContract.h"

#include "documents/html/HtmlReader.h"

#include <cstddef>
#include <cstdint>

using namespace lexomira::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lexomira::fuzz::checkReaderOnBytes(
        data, size, [](const ByteSource& source) { return readHtmlDocument(source); });
    return 0;
}
