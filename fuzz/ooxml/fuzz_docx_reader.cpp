// Fuzz target for the WordprocessingML package reader (.docx .docm .dotx .dotm): the zip, the
// content types, relationships, styles, numbering and the main part with its altChunks. Any input
// must end in text or a failure with a reason; never a crash or a hang.
#include "ReaderContract.h"

#include "documents/container/ZipPackage.h"
#include "documents/ooxml/OoxmlReader.h"

#include <cstddef>
#include <cstdint>

using namespace lexomira::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lexomira::fuzz::checkReaderOnBytes(data, size, [](const ByteSource& source) {
        lexomira::DocumentText failure;
        const auto package = ZipPackage::open(source, failure);
        return package ? readOoxmlPackage(*package) : failure;
    });
    return 0;
}
