// Chooses the reader for a document from its content, never from its name: the one place that
// decides which reader reads a file (the first bytes, the entries of a zip or compound file, the
// root of a markup file). It names what it found when no reader applies ("RTF document", "OLE2
// compound file", "plain text", ...).
#pragma once

#include "documents/DocumentReader.h"

namespace lexomira::documents {

class ByteSource;

// Reads any document: dispatches by content and returns its text or a failure naming the format found.
DocumentText readDocumentFromSource(const ByteSource& source);

} // namespace lexomira::documents
