// The reader of Word's binary formats: Word 97-2003 and Word 6/95 documents held in an OLE2
// compound file (text from the piece table), and the older Word for Windows 1.x/2.0 files.
#pragma once

#include "documents/DocumentReader.h"

#include <cstddef>

namespace lexomira::documents {

class ByteSource;
class CompoundFile;

// `file` is an OLE2 compound file whose directory holds a "WordDocument" stream.
DocumentText readWordBinaryDocument(const CompoundFile& file);

// `source` starts with the signature of a Word for Windows 1.x/2.0 file.
DocumentText readWordForWindowsDocument(const ByteSource& source);

} // namespace lexomira::documents
