// Fuzz target for the Word 97-2003 and Word 6/95 reader: the OLE2 compound file, the FIB, the
// piece table and the character property pages. Inputs whose directory holds no "WordDocument"
// stream are left out, as the format detection leaves them out. Any input must end in text or a
// failure with a reason; never a crash.
#include "ReaderContract.h"

#include "documents/container/CompoundFile.h"
#include "documents/doc/WordBinaryReader.h"

#include <cstddef>
#include <cstdint>

using namespace lexomira::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lexomira::fuzz::checkReaderOnBytes(data, size, [](const ByteSource& source) {
        const CompoundFile file(source);
        const CompoundFileDirectory directory { file.names(), file.error() };
        if (!directory.ok())
            return lexomira::DocumentText::error(lexomira::ReadFailure::Damaged, directory.error);
        if (!directory.contains(QStringLiteral("WordDocument")))
            return lexomira::DocumentText::error(
                lexomira::ReadFailure::UnsupportedFormat, QStringLiteral("no Word stream"));
        return readWordBinaryDocument(file);
    });
    return 0;
}
