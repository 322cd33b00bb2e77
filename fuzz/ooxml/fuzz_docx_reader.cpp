// Fuzz target for the document readers chosen by content: the .docx reader with its zip, XML and
// OLE2 layers. Any input must end in text or a failure with a reason; never a crash or a hang.
#include "ReaderContract.h"

#include "documents/DefaultDocumentReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const lexomira::DocumentText result = lexomira::readDocumentBytes(reinterpret_cast<const char*>(data), size);
    lexomira::fuzz::checkReaderContract(result);
    return 0;
}
