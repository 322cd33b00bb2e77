// The reader of zip-based documents: WordprocessingML packages (.docx .docm .dotx .dotm, found
// through [Content_Types].xml and the package relationships, never by name), with OpenDocument
// and other zips told apart and refused clearly.
#pragma once

#include "documents/DocumentReader.h"

#include <QString>

#include <cstdint>

namespace lexomira::documents {

class ByteSource;

struct OoxmlLimits {
    static constexpr std::uint64_t kMaxMainPart = std::uint64_t{1} << 30;  // inflated bytes
    static constexpr std::uint64_t kMaxSmallPart = 16 * 1024 * 1024; // content types, relationships, styles
    static constexpr std::uint64_t kMaxAltChunkPart
        = 128 * 1024 * 1024; // a part altChunk imports, held in memory
};

// Reads a zip archive; `source` must start with a zip signature.
DocumentText readZipDocument(const ByteSource& source);

// Whether a part of this content type holds a WordprocessingML main story (document, template, macro-enabled).
bool isWordMainType(const QString& type);

// Resolves a relationship target of the package's root relationships to a zip entry name.
// Returns an empty string (and says why in `error`) when it is not a name inside the package.
QString resolvePackageTarget(const QString& target, QString* error);

}  // namespace lexomira::documents
