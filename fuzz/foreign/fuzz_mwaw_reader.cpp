// Fuzz target for the reader of old Macintosh word processors' files (Word, MacWrite, ClarisWorks, ...),
// through libmwaw, and the collector that turns the library's callbacks into Word's text. Any input must end
// in text or a failure with a reason; never a crash.
#include "ReaderContract.h"

#include "documents/container/ByteSource.h"
#include "documents/foreign/RevengeReader.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const lexomira::documents::MemoryByteSource source(reinterpret_cast<const char*>(data), size);
    lexomira::fuzz::checkReaderContract(lexomira::documents::readRevengeDocument(
        source, QStringLiteral("Macintosh document"), lexomira::documents::kMacintoshLibrary));
    return 0;
}
