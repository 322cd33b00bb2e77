/*
 * Answers every RTF read with an UnsupportedFormat error; the source's bytes are never read.
 */
#include "documents/RtfReader.h"

namespace lexomira::documents {

DocumentText readRtfDocument(const ByteSource&)
{
    return DocumentText::error(ReadFailure::UnsupportedFormat, QStringLiteral("RTF document is not supported yet"));
}

}  // namespace lexomira::documents
