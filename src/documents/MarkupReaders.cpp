/*
 * Names the markup format from substrings of the lowercased head. Only flat OpenDocument goes on
 * to a reader; Word 2003 XML, flat OPC and HTML are reported as not supported yet, and any other
 * markup as XML that is not a Word document.
 */
#include "documents/MarkupReaders.h"

#include "documents/OpenDocumentReader.h"

namespace lexomira::documents {

namespace {

DocumentText notYet(const QString& what)
{
    return DocumentText::error(ReadFailure::UnsupportedFormat, what + QStringLiteral(" is not supported yet"));
}

}  // namespace

DocumentText readMarkupDocument(const ByteSource& source, const QByteArray& head)
{
    const QByteArray lower = head.toLower();
    // The tests run in this order and match anywhere in the head, so the first format whose tag
    // text appears decides.
    if (lower.contains("<w:worddocument"))
        return notYet(QStringLiteral("Word 2003 XML document"));
    if (lower.contains("<pkg:package"))
        return notYet(QStringLiteral("Word XML package (flat OPC)"));
    if (lower.contains("<office:document"))
        return readFlatOpenDocument(source);
    if (lower.contains("<html") || lower.contains("<!doctype html"))
        return notYet(QStringLiteral("HTML document"));
    return DocumentText::error(ReadFailure::UnsupportedFormat, QStringLiteral("XML document, not a Word document"));
}

}  // namespace lexomira::documents
