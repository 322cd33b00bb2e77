// Fuzz target for the Word for Windows 1.x/2.0 reader. An input that does not start with one of
// the format's two signatures gets the 2.0 one written before it, so that every input reaches the
// reader. Any input must end in text or a failure with a reason; never a crash.
#include "ReaderContract.h"

#include "documents/doc/WordBinaryReader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace lexomira::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!bytes.startsWith(QByteArray("\xDB\xA5\x2D\x00", 4))
        && !bytes.startsWith(QByteArray("\x9B\xA5\x21\x00", 4)))
        bytes.prepend(QByteArray("\xDB\xA5\x2D\x00", 4));
    lexomira::fuzz::checkReaderOnBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
        static_cast<std::size_t>(bytes.size()),
        [](const ByteSource& source) { return readWordForWindowsDocument(source); });
    return 0;
}
