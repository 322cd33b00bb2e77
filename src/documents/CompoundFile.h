// The directory of an OLE2 compound file (MS-CFB): enough to tell an encrypted OOXML package
// from a Word 97-2003 document, and the base the binary readers build on.
#pragma once

#include <QString>
#include <QStringList>

namespace lexomira::documents {

class ByteSource;

constexpr unsigned char kCompoundFileSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

struct CompoundFileDirectory {
    QStringList names;  // every storage and stream name, in directory order
    QString error;      // non-empty when the structure is broken: what and where

    bool ok() const { return error.isEmpty(); }
    bool contains(const QString& name) const { return names.contains(name, Qt::CaseInsensitive); }
};

// Reads the directory; every sector index is checked against the file, every chain walked once.
CompoundFileDirectory readCompoundFileDirectory(const ByteSource& source);

}  // namespace lexomira::documents
