// Fuzz target for the Word binary reader, reached through the choice by content: the OLE2
// compound file, the FIB, the piece table and the character property pages of .doc files, and the
// Word for Windows 2.0 text. Any input must end in text or a failure with a reason; never a crash.
#include "documents/DocumentReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const lexomira::DocumentText result = lexomira::readDocumentBytes(reinterpret_cast<const char*>(data), size);
    if (result.ok()) {
        // Word's text of a story always ends with a paragraph mark.
        if (!result.text.isEmpty() && result.text.back() != QChar(13))
            std::abort();
    } else if (!result.text.isEmpty() || result.reason().isEmpty()) {
        std::abort();
    }
    return 0;
}
