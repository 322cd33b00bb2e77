// The reader of OpenDocument text: the .odt package (content.xml) and the flat .fodt file.
#pragma once

#include "documents/DocumentReader.h"

#include <cstdint>

namespace lexomira::documents {

class ByteSource;
class ZipPackage;

// A zip package with a "mimetype" entry at `mimetypeIndex` and no [Content_Types].xml.
DocumentText readOpenDocumentPackage(const ZipPackage& package, std::int64_t mimetypeIndex);

// A flat OpenDocument file (one XML document with an office:document root).
DocumentText readFlatOpenDocument(const ByteSource& source);

} // namespace lexomira::documents
