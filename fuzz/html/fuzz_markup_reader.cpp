// Fuzz target for the readers of single-file documents: Word 2003 XML, flat OPC, HTML pages, web
// archives (MHTML) and plain text (UTF-8, UTF-16, Windows-1252), through the reader chosen by
// content. Any input must end in text or a failure with a reason; never a crash or a hang.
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
