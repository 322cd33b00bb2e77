// Builds small zip packages in memory for the reader tests, so fixtures stay readable in the test
// source, and patches their headers to make the broken and hostile variants.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lexomira::test {

struct ZipEntry {
    std::string name;
    QByteArray data;
    bool stored = false;  // stored rather than deflated
};

// A zip archive holding the entries in order (written by libzip).
QByteArray makeZip(const std::vector<ZipEntry>& entries);

// The usual namespace declarations of a main document part (w, m, mc, v, wps, r, w14).
QString wordNamespaces();
// A complete main document part around `body` (the children of w:body).
QByteArray documentXml(const QString& body);
// A .docx holding a main document part with `body`.
QByteArray makeDocx(const QString& body);
// A package with the given main part name, content type and relationship type.
QByteArray makePackage(const std::string& mainPart, const QByteArray& mainXml, const QString& contentType,
                       const QString& relationshipTarget, const QString& relationshipType = {});

// The namespace declarations of an OpenDocument file (office, text, table, style, draw, svg, fo).
QString openDocumentNamespaces();
// content.xml of an OpenDocument text whose office:text holds `body`, with `styles` as automatic styles.
QByteArray openDocumentContentXml(const QString& body, const QString& styles = {});
// An .odt package (mimetype stored first) around that content.xml.
QByteArray makeOdt(const QString& body, const QString& styles = {},
                   const QByteArray& mimetype = "application/vnd.oasis.opendocument.text");
// A flat OpenDocument text (.fodt) with the same body and styles.
QByteArray makeFlatOdt(const QString& body, const QString& styles = {});

inline const QString kWordMainType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");

// One central-directory record of a zip archive and the matching local header.
struct ZipRecord {
    std::string name;
    qsizetype centralOffset;
    qsizetype localOffset;
};
std::vector<ZipRecord> zipRecords(const QByteArray& zip);
// Writes a 32-bit little-endian value in both headers of a record: CRC (central +16, local +14),
// compressed size (+20 / +18), uncompressed size (+24 / +22).
enum class ZipField { Crc, CompressedSize, UncompressedSize };
void patchZipField(QByteArray& zip, const ZipRecord& record, ZipField field, std::uint32_t value);
// Renames a record in both headers; the new name must be as long as the old one.
void renameZipEntry(QByteArray& zip, const ZipRecord& record, const std::string& newName);

// A minimal OLE2 compound file whose directory holds the named streams (no stream data).
QByteArray makeCompoundFile(const std::vector<QString>& streamNames);

}  // namespace lexomira::test
