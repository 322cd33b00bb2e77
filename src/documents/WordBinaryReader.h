// The reader of Word's binary formats: Word 97-2003 and Word 6/95 documents held in an OLE2
// compound file (text from the piece table), and the older Word for Windows 1.x/2.0 files.
#pragma once

#include "documents/DocumentReader.h"

namespace lexomira::documents {

class ByteSource;

// `source` is an OLE2 compound file whose directory holds a "WordDocument" stream.
DocumentText readWordBinaryDocument(const ByteSource& source);

// `source` starts with the signature of a Word for Windows 1.x/2.0 file.
DocumentText readWordForWindowsDocument(const ByteSource& source);

} // namespace lexomira::documents
