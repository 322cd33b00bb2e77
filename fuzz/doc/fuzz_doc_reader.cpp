// Fuzz target for the Word binary reader, reached through the choice by content: the OLE2
// compound file, the FIB, the piece table and the character property pages of .doc files, and the
// Word for Windows 2.0 text. Any input must end in text or a failure with a reason; never a crash.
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
