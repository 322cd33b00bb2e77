// Fuzz target for the format detection: any input, read by the reader its content chooses. The
// readers themselves each have their own target beneath; this one checks that the choice sends
// every input somewhere that keeps the promise. Any input must end in text or a failure with a
// reason; never a crash or a hang.
#include "ReaderContract.h"

#include "documents/DefaultDocumentReader.h"

#include <cstddef>
#include <cstdint>

using namespace lexomira::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lexomira::fuzz::checkReaderContract(
        lexomira::readDocumentBytes(reinterpret_cast<const char*>(data), size));
    return 0;
}
