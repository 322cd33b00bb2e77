// Fuzz target for the plain-text reader (UTF-8, UTF-16 with a byte order mark, else
// Windows-1252). Any input must end in text or a failure with a reason; never a crash.
#include "ReaderContract.h"

#include "documents/plain/PlainTextReader.h"

#include <cstddef>
#include <cstdint>

using namespace lexomira::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lexomira::fuzz::checkReaderOnBytes(
        data, size, [](const ByteSource& source) { return readPlainTextDocument(source); });
    return 0;
}
