// The readers of documents stored as one markup file: Word 2003 XML, flat OPC (Word XML package),
// flat OpenDocument (.fodt) and HTML pages saved under a Word name.
#pragma once

#include "documents/DocumentReader.h"

#include <QByteArray>

namespace lexomira::documents {

class ByteSource;

// `head` is the start of the file with any UTF-8 byte order mark and leading white space removed;
// it starts with '<'.
DocumentText readMarkupDocument(const ByteSource& source, const QByteArray& head);

}  // namespace lexomira::documents
