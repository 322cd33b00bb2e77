// The reader of RTF documents: the body text, with the destinations that are not body text skipped.
#pragma once

#include "documents/DocumentReader.h"

namespace lexomira::documents {

class ByteSource;

// `source` starts with "{\rtf".
DocumentText readRtfDocument(const ByteSource& source);

}  // namespace lexomira::documents
