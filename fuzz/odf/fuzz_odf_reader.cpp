// Fuzz target for the OpenDocument package reader (.odt: zip, manifest, content.xml); an input
// without a "mimetype" entry is read as if its first entry were one. Any input must end in text or
// a failure with a reason; never a crash or a hang.
#include "ReaderContract.h"

#include "documents/container/ZipPackage.h"
#include "documents/odf/OpenDocumentReader.h"

#include <cstddef>
#include <cstdint>

using namespace lexomira::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lexomira::fuzz::checkReaderOnBytes(data, size, [](const ByteSource& source) {
        lexomira::DocumentText failure;
        const auto package = ZipPackage::open(source, failure);
        if (!package)
            return failure;
        const std::int64_t mimetype = package->find(QStringLiteral("mimetype"));
        return readOpenDocumentPackage(*package, mimetype >= 0 ? mimetype : 0);
    });
    return 0;
}
