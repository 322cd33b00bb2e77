/*
 * Answers every plain text read with an UnsupportedFormat error, without reading the source.
 */
#include "documents/PlainTextReader.h"

namespace lexomira::documents {

DocumentText readPlainTextDocument(const ByteSource&)
{
    return DocumentText::error(ReadFailure::UnsupportedFormat, QStringLiteral("plain text is not supported yet"));
}

}  // namespace lexomira::documents
