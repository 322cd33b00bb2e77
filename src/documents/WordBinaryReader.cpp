/*
 * Both binary-format entry points answer with an UnsupportedFormat error and never read the
 * source; each puts its own format name in the detail text.
 */
#include "documents/WordBinaryReader.h"

namespace lexomira::documents {

DocumentText readWordBinaryDocument(const ByteSource&)
{
    return DocumentText::error(ReadFailure::UnsupportedFormat,
                               QStringLiteral("Word 97-2003 binary document (.doc) is not supported yet"));
}

DocumentText readWordForWindowsDocument(const ByteSource&)
{
    return DocumentText::error(ReadFailure::UnsupportedFormat,
                               QStringLiteral("Word for Windows 1.x/2.0 document is not supported yet"));
}

}  // namespace lexomira::documents
