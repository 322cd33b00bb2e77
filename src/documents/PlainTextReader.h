// The reader of plain text saved under a Word name: UTF-8, UTF-16 with a byte order mark,
// else Windows-1252.
#pragma once

#include "documents/DocumentReader.h"

namespace lexomira::documents {

class ByteSource;

DocumentText readPlainTextDocument(const ByteSource& source);

}  // namespace lexomira::documents
