// The reader of WordprocessingML packages (.docx .docm .dotx .dotm, found through
// [Content_Types].xml and the package relationships, never by name); other zips are refused clearly.
#pragma once

#include "documents/DocumentReader.h"

#include <QString>

namespace lexomira::documents {

class ZipPackage;

// Reads a WordprocessingML package. A package without [Content_Types].xml is refused: as damaged
// when it has the other parts of one, else as a zip that holds no Word document.
DocumentText readOoxmlPackage(const ZipPackage& package);

// Whether a part of this content type holds a WordprocessingML main story (document, template,
// macro-enabled).
bool isWordMainType(const QString& type);

// Resolves a relationship target of the package's root relationships to a zip entry name.
// Returns an empty string (and says why in `error`) when it is not a name inside the package.
QString resolvePackageTarget(const QString& target, QString* error);

} // namespace lexomira::documents
