// Builds small zip packages in memory for the reader tests, so fixtures stay readable in the test
// source, and patches their headers to make the broken and hostile variants.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lexomira::test {

struct ZipEntry {
    std::string name;
    QByteArray data;
    bool stored = false; // stored rather than deflated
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

// More parts of a .docx, and relationships of its main part (word/document.xml) to them; a target
// is relative to word/.
struct PackagePart {
    std::string name;
    QString contentType;
    QByteArray data;
};
struct PartRelationship {
    QString id;
    QString type; // the last segment of a transitional relationship type ("styles", "aFChunk") or a full URI
    QString target;
};
QByteArray makeDocxWithParts(const QString& body, const std::vector<PackagePart>& parts,
    const std::vector<PartRelationship>& relationships);
// The relationships part listing `relationships`.
QByteArray relationshipsXml(const std::vector<PartRelationship>& relationships);

// The namespace declarations of an OpenDocument file (office, text, table, style, draw, svg, fo).
QString openDocumentNamespaces();
// content.xml of an OpenDocument text whose office:text holds `body`, with `styles` as automatic styles.
QByteArray openDocumentContentXml(const QString& body, const QString& styles = {});
// An .odt package (mimetype stored first) around that content.xml.
QByteArray makeOdt(const QString& body, const QString& styles = {},
    const QByteArray& mimetype = "application/vnd.oasis.opendocument.text");
// A flat OpenDocument text (.fodt) with the same body and styles.
QByteArray makeFlatOdt(const QString& body, const QString& styles = {});

inline const QString kWordMainType
    = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");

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

// An OLE2 compound file (512-byte sectors) holding the streams in its root storage. Layout, for
// tests that break it: FAT in sector 0 (file offset 512), then the directory, the mini FAT and
// the mini stream (streams under 4096 bytes), then each larger stream in order, contiguous.
struct CompoundStream {
    QString name;
    QByteArray data;
};
QByteArray makeCompoundFileWithStreams(const std::vector<CompoundStream>& streams);

// A Word 97-2003 document (or Word 6/95 with `nFib` 101-105) built from pieces of main text.
struct WordPiece {
    WordPiece(QString text_, bool compressed_ = true, QByteArray properties_ = {})
        : text(std::move(text_))
        , compressed(compressed_)
        , properties(std::move(properties_))
    {
    }
    QString text;
    bool compressed = true; // one byte a character (Windows-1252) rather than UTF-16
    QByteArray properties; // sprms of the piece itself (fast-saved), kept in the piece table
};
// Character properties (a grpprl of sprms) over main-text positions [begin, end).
struct WordCharacterRun {
    std::uint32_t begin;
    std::uint32_t end;
    QByteArray sprms;
};
struct WordDocumentPlan {
    std::vector<WordPiece> pieces;
    std::vector<WordCharacterRun> characterRuns;
    // Paragraph properties (sprms after the style number) of paragraphs [begin, end), end after the mark.
    std::vector<WordCharacterRun> paragraphRuns;
    std::uint16_t nFib = 193;
    QByteArray stylesheet; // the STSH (makeWordStylesheet), or none
    std::uint16_t extraFlags = 0; // OR-ed into the FIB flags (0x0100 encrypted ...)
    std::uint32_t trailingStory = 0; // characters of notes/headers after the main text (from the last piece)
    // Called on the two streams before they are packed, to break them.
    std::function<void(QByteArray& wordDocument, QByteArray& table)> patch;
};
QByteArray makeWordDocument(const WordDocumentPlan& plan);

// A style sheet of styles by istd: paragraph (type 1) or character (type 2) styles with their
// character properties, or empty slots (type 0).
struct WordStyle {
    unsigned type = 2;
    unsigned base = 0xFFF; // the istd this style is based on
    QByteArray characterSprms;
};
QByteArray makeWordStylesheet(const std::vector<WordStyle>& styles, bool word6 = false);

// Offsets of FIB fields in the Word 97 WordDocument stream this builder writes.
constexpr qsizetype kFibCcpText = 0x4C;
constexpr qsizetype kFibFcPlcfBteChpx = 0xFA;
constexpr qsizetype kFibFcPlcfBtePapx = 0x102;
constexpr qsizetype kFibFcClx = 0x1A2;
// Stream offset of the first text byte.
constexpr qsizetype kWordTextStart = 0x400;

void writeLe16(QByteArray& bytes, qsizetype at, std::uint16_t value);
void writeLe32(QByteArray& bytes, qsizetype at, std::uint32_t value);
std::uint32_t readLe32(const QByteArray& bytes, qsizetype at);

} // namespace lexomira::test
