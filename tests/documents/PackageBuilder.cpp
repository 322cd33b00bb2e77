/*
 * Builds document fixtures in memory for tests: OOXML packages as ZIP archives, OpenDocument files
 * (zipped or flat XML), OLE compound files, and Word binary documents inside a compound file. The
 * ZIP path is makeDocx or makeDocxWithParts, then makePackage or relationshipsXml, then makeZip.
 * zipRecords finds the byte offsets of each entry so that patchZipField and renameZipEntry can
 * overwrite header bytes in place. makeWordDocument lays out the text, piece table, stylesheet and
 * property pages, and hands the finished streams to makeCompoundFileWithStreams. All binary fields
 * go through the little-endian read and write helpers, which write over bytes that already exist
 * and never grow the array.
 */
#include "PackageBuilder.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace lexomira::test {

// Assembles the value from the highest byte down, so bytes 01 02 03 04 at the given position read
// as 0x04030201. Reads four bytes at the given position.
std::uint32_t readLe32(const QByteArray& bytes, qsizetype at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

static std::uint16_t readLe16(const QByteArray& bytes, qsizetype at)
{
    return static_cast<std::uint16_t>(
        static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Overwrites four existing bytes, lowest byte first. Callers append zero bytes before writing so
// that the positions exist.
void writeLe32(QByteArray& bytes, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void writeLe16(QByteArray& bytes, qsizetype at, std::uint16_t v)
{
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>(v >> 8);
}

// Writes the entries, in the given order, into a buffer-backed libzip archive and returns the
// archive's bytes. Each entry is deflated at level 9 unless it is marked as stored. Any libzip
// failure throws std::runtime_error.
QByteArray makeZip(const std::vector<ZipEntry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    // An extra reference keeps the buffer source alive after zip_close releases the archive, so
    // the written bytes can still be read back below.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create an in-memory zip");
    for (const ZipEntry& entry : entries) {
        // The buffer source points at the entry's bytes without taking ownership, so they must
        // stay valid until zip_close. The caller's vector keeps them alive for the whole call.
        zip_source_t* data = zip_source_buffer(
            archive, entry.data.constData(), static_cast<zip_uint64_t>(entry.data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("cannot add " + entry.name);
        zip_set_file_compression(
            archive, static_cast<zip_uint64_t>(index), entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    // The archive is only serialized into the buffer source at close, so the output size is
    // unknown before this point.
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write the in-memory zip");

    // Reopens the kept source, seeks to the end to learn the size, then reads the whole archive
    // into a QByteArray of exactly that length.
    QByteArray out;
    zip_source_open(target);
    zip_source_seek(target, 0, SEEK_END);
    out.resize(static_cast<qsizetype>(zip_source_tell(target)));
    zip_source_seek(target, 0, SEEK_SET);
    zip_source_read(target, out.data(), static_cast<zip_uint64_t>(out.size()));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return out;
}

// Namespace declarations for the w:document root. mc:Ignorable lets a reader skip w14 markup it
// does not understand.
QString wordNamespaces()
{
    return QStringLiteral(
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
        "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\"");
}

// Wraps the given body markup in an XML declaration and a w:document/w:body root carrying
// wordNamespaces(), then encodes the result as UTF-8.
QByteArray documentXml(const QString& body)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ")
        + wordNamespaces() + QStringLiteral("><w:body>") + body + QStringLiteral("</w:body></w:document>"))
        .toUtf8();
}

// Builds a three-entry package: content types with an Override for the main part, root
// relationships pointing rId1 at relationshipTarget, and the main part itself. The caller chooses
// the content type and target, so a mismatched package can be built on purpose.
QByteArray makePackage(const std::string& mainPart, const QByteArray& mainXml, const QString& contentType,
    const QString& relationshipTarget, const QString& relationshipType)
{
    // An empty relationshipType selects the officeDocument relationship type.
    const QString relType = relationshipType.isEmpty()
        ? QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument")
        : relationshipType;
    const QByteArray types
        = (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                          "<Default Extension=\"rels\" "
                          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                          "<Override PartName=\"/")
            + QString::fromStdString(mainPart) + QStringLiteral("\" ContentType=\"") + contentType
            + QStringLiteral("\"/></Types>"))
              .toUtf8();
    const QByteArray rels
        = (QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId3\" "
               "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
               "core-properties\" Target=\"docProps/core.xml\"/>"
               "<Relationship Id=\"rId1\" Type=\"")
            + relType + QStringLiteral("\" Target=\"") + relationshipTarget
            + QStringLiteral("\"/></Relationships>"))
              .toUtf8();
    // Entries are stored in the listed order, with [Content_Types].xml first.
    return makeZip({ { "[Content_Types].xml", types }, { "_rels/.rels", rels }, { mainPart, mainXml } });
}

QByteArray makeDocx(const QString& body)
{
    return makePackage(
        "word/document.xml", documentXml(body), kWordMainType, QStringLiteral("word/document.xml"));
}

// Serializes the relationships into a Relationships element, one Relationship per item in the
// given order.
QByteArray relationshipsXml(const std::vector<PartRelationship>& relationships)
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    for (const PartRelationship& r : relationships) {
        // A type that contains a colon is taken as a full URI. Any other type is appended to the
        // officeDocument relationships base, so "image" becomes ".../relationships/image".
        const QString type = r.type.contains(QLatin1Char(':'))
            ? r.type
            : QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/") + r.type;
        // The three-argument arg fills %1, %2 and %3 in one pass, so a '%' inside an id or target
        // is not read as a placeholder.
        xml += QStringLiteral("<Relationship Id=\"%1\" Type=\"%2\" Target=\"%3\"/>")
                   .arg(r.id, type, r.target);
    }
    return (xml + QStringLiteral("</Relationships>")).toUtf8();
}

// Like makeDocx, but adds extra parts. Each part gets a content-type Override and its own ZIP
// entry, and word/_rels/document.xml.rels holds the given relationships.
QByteArray makeDocxWithParts(const QString& body, const std::vector<PackagePart>& parts,
    const std::vector<PartRelationship>& relationships)
{
    QString types
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                         "<Default Extension=\"rels\" "
                         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                         "<Override PartName=\"/word/document.xml\" ContentType=\"%1\"/>")
              .arg(kWordMainType);
    for (const PackagePart& part : parts)
        types += QStringLiteral("<Override PartName=\"/%1\" ContentType=\"%2\"/>")
                     .arg(QString::fromStdString(part.name), part.contentType);
    types += QStringLiteral("</Types>");
    // The root relationships always point rId1 at word/document.xml. The four fixed entries come
    // before the extra parts.
    std::vector<ZipEntry> entries = {
        { "[Content_Types].xml", types.toUtf8() },
        { "_rels/.rels",
            relationshipsXml({ { QStringLiteral("rId1"), QStringLiteral("officeDocument"),
                QStringLiteral("word/document.xml") } }) },
        { "word/document.xml", documentXml(body) },
        { "word/_rels/document.xml.rels", relationshipsXml(relationships) },
    };
    for (const PackagePart& part : parts)
        entries.push_back({ part.name, part.data });
    return makeZip(entries);
}

QString openDocumentNamespaces()
{
    return QStringLiteral(" xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                          " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
                          " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
                          " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
                          " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
                          " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
                          " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
                          " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.3\"");
}

// The automatic styles are placed before office:body inside office:document-content, and both
// fragments are inserted verbatim.
QByteArray openDocumentContentXml(const QString& body, const QString& styles)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content")
        + openDocumentNamespaces() + QStringLiteral("><office:automatic-styles>") + styles
        + QStringLiteral("</office:automatic-styles><office:body><office:text>") + body
        + QStringLiteral("</office:text></office:body></office:document-content>"))
        .toUtf8();
}

// The mimetype entry is written first and stored uncompressed, which is how OpenDocument packages
// expect it. The manifest gives the root the same media type and lists content.xml.
QByteArray makeOdt(const QString& body, const QString& styles, const QByteArray& mimetype)
{
    return makeZip({ { "mimetype", mimetype, true }, { "content.xml", openDocumentContentXml(body, styles) },
        { "META-INF/manifest.xml",
            "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
            "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\""
                + mimetype
                + "\"/>"
                  "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                  "</manifest:manifest>" } });
}

// Builds a single-document XML file, not a ZIP. It includes a master page named Standard whose
// header holds the paragraph "header text", followed by the given automatic styles and body.
QByteArray makeFlatOdt(const QString& body, const QString& styles)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document")
        + openDocumentNamespaces()
        + QStringLiteral(
            " office:mimetype=\"application/vnd.oasis.opendocument.text\">"
            "<office:master-styles><style:master-page style:name=\"Standard\"><style:header>"
            "<text:p>header text</text:p></style:header></style:master-page></office:master-styles>"
            "<office:automatic-styles>")
        + styles + QStringLiteral("</office:automatic-styles><office:body><office:text>") + body
        + QStringLiteral("</office:text></office:body></office:document>"))
        .toUtf8();
}

// Lists the central directory records of a ZIP: each entry's name, the offset of its central
// header and the offset of its local header. This is the input that patchZipField and
// renameZipEntry need.
std::vector<ZipRecord> zipRecords(const QByteArray& zip)
{
    // Searches backwards for the end-of-central-directory signature, so the last match is used
    // when the data contains the signature earlier.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        throw std::runtime_error("no end of central directory");
    // Offset 10 of the end record holds the total entry count, and offset 16 holds the offset
    // where the central directory starts.
    const std::uint16_t count = readLe16(zip, end + 10);
    qsizetype at = static_cast<qsizetype>(readLe32(zip, end + 16));
    std::vector<ZipRecord> records;
    for (int i = 0; i < count; ++i) {
        // In a central header, the name, extra and comment lengths sit at 28, 30 and 32, the local
        // header offset at 42, and the name itself starts at 46.
        const std::uint16_t nameLength = readLe16(zip, at + 28);
        const std::uint16_t extraLength = readLe16(zip, at + 30);
        const std::uint16_t commentLength = readLe16(zip, at + 32);
        records.push_back({ zip.mid(at + 46, nameLength).toStdString(), at,
            static_cast<qsizetype>(readLe32(zip, at + 42)) });
        // Steps over the fixed 46 bytes plus the three variable fields to reach the next central
        // header.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return records;
}

void patchZipField(QByteArray& zip, const ZipRecord& record, ZipField field, std::uint32_t value)
{
    // Chooses the field's offset in the central header: 16 for the CRC, 20 for the compressed
    // size, and 24 for the uncompressed size.
    const int central = field == ZipField::Crc ? 16 : field == ZipField::CompressedSize ? 20 : 24;
    writeLe32(zip, record.centralOffset + central, value);
    // In the local header the same field lies two bytes earlier, so both copies receive the same
    // value and stay consistent.
    writeLe32(zip, record.localOffset + central - 2, value);
}

void renameZipEntry(QByteArray& zip, const ZipRecord& record, const std::string& newName)
{
    // The name is overwritten in place, so its length must stay the same. A different length would
    // shift every later offset.
    if (newName.size() != record.name.size())
        throw std::runtime_error("rename must keep the name length");
    std::memcpy(zip.data() + record.centralOffset + 46, newName.data(), newName.size());
    std::memcpy(zip.data() + record.localOffset + 30, newName.data(), newName.size());
}

// Builds a minimal compound file with one or more empty streams. The header, the FAT in sector 0
// and the directory in sector 1 add up to three 512-byte blocks, and sector n starts at file
// offset (n+1)*512.
QByteArray makeCompoundFile(const std::vector<QString>& streamNames)
{
    constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    // Header, one FAT sector (sector 0), one directory sector (sector 1): room for 4 entries.
    QByteArray file(512 * 3, '\0');
    const unsigned char signature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    std::memcpy(file.data(), signature, 8);
    writeLe16(file, 0x18, 0x3E);
    writeLe16(file, 0x1A, 3);
    writeLe16(file, 0x1C, 0xFFFE);
    writeLe16(file, 0x1E, 9);
    writeLe16(file, 0x20, 6);
    writeLe32(file, 0x2C, 1); // FAT sectors
    writeLe32(file, 0x30, 1); // first directory sector
    writeLe32(file, 0x38, 4096);
    // The mini FAT start and the header field at 0x44 are both end-of-chain, so the file has no
    // mini FAT and no DIFAT sectors beyond the header's slots.
    writeLe32(file, 0x3C, kEndOfChain);
    writeLe32(file, 0x44, kEndOfChain);
    writeLe32(file, 0x4C, 0); // DIFAT[0]: the FAT is sector 0
    // The remaining 108 header DIFAT slots are marked free.
    for (int i = 1; i < 109; ++i)
        writeLe32(file, 0x4C + 4 * i, kFree);
    const qsizetype fat = 512;
    for (int i = 0; i < 128; ++i)
        writeLe32(file, fat + 4 * i, kFree);
    // FAT entry 0 marks sector 0 as a FAT sector. Entry 1 ends the one-sector directory chain at
    // sector 1.
    writeLe32(file, fat, kFatSector);
    writeLe32(file, fat + 4, kEndOfChain);

    std::vector<QString> names = { QStringLiteral("Root Entry") };
    names.insert(names.end(), streamNames.begin(), streamNames.end());
    // One 512-byte directory sector holds four 128-byte entries, and the root entry takes the
    // first one.
    if (names.size() > 4)
        throw std::runtime_error("at most three streams");
    for (std::size_t i = 0; i < names.size(); ++i) {
        const qsizetype entry = 1024 + static_cast<qsizetype>(i) * 128;
        const QString& name = names[i];
        // Names are written in UTF-16LE at the start of the entry. A name of up to 31 characters
        // leaves room for the terminating zero within the 64 bytes before the length field.
        for (qsizetype c = 0; c < name.size(); ++c)
            writeLe16(file, entry + 2 * c, name[c].unicode());
        // The length is given in bytes and includes the terminating zero, so "Root Entry" gives
        // (10+1)*2 = 22.
        writeLe16(file, entry + 0x40, static_cast<std::uint16_t>((name.size() + 1) * 2));
        // Entry type 5 is the root and 2 is a stream. The left and right sibling fields at 0x44
        // and 0x48 are free.
        file[entry + 0x42] = static_cast<char>(i == 0 ? 5 : 2);
        writeLe32(file, entry + 0x44, kFree);
        writeLe32(file, entry + 0x48, kFree);
        // The root's child pointer at 0x4C names entry 1 when there is at least one stream. Each
        // stream has start end-of-chain and keeps the zeroed size, so every stream is empty.
        writeLe32(file, entry + 0x4C, i == 0 && names.size() > 1 ? 1 : kFree);
        writeLe32(file, entry + 0x74, kEndOfChain);
    }
    return file;
}

// Builds a compound file that holds the streams' data. Sectors are laid out in this order: FAT,
// directory, mini FAT, mini stream, then each large stream. A stream smaller than 4096 bytes lives
// in the mini stream.
QByteArray makeCompoundFileWithStreams(const std::vector<CompoundStream>& streams)
{
    constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    constexpr qsizetype kSector = 512, kMiniCutoff = 4096;

    // The mini stream: small streams one after the other, each padded to 64 bytes.
    QByteArray mini;
    // starts holds each stream's first sector, counted in mini sectors for small streams and in
    // regular sectors for large ones. An empty stream keeps end-of-chain.
    std::vector<std::uint32_t> miniFat, starts(streams.size(), kEndOfChain);
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const QByteArray& data = streams[i].data;
        // Empty streams take no space. Streams at or above the cutoff are placed in regular
        // sectors further down.
        if (data.isEmpty() || data.size() >= kMiniCutoff)
            continue;
        // For example, with streams of 100 and 30 bytes, the first starts at mini sector 0 and
        // chains as [1, end]. The second starts at 2 as [end], and the mini stream grows to 192
        // bytes.
        starts[i] = static_cast<std::uint32_t>(mini.size() / 64);
        const auto count = static_cast<std::uint32_t>((data.size() + 63) / 64);
        for (std::uint32_t k = 0; k < count; ++k)
            miniFat.push_back(k + 1 < count ? starts[i] + k + 1 : kEndOfChain);
        mini += data;
        // Pads the mini stream to a 64-byte boundary so that the next stream starts on a mini
        // sector.
        mini += QByteArray((64 - mini.size() % 64) % 64, '\0');
    }
    const auto sectorsFor
        = [&](qsizetype bytes) { return static_cast<std::uint32_t>((bytes + kSector - 1) / kSector); };
    // The directory has one 128-byte entry for the root plus one per stream. Two streams need 384
    // bytes, which round up to one sector.
    const std::uint32_t directorySectors = sectorsFor(static_cast<qsizetype>(streams.size() + 1) * 128);
    const std::uint32_t miniFatSectors = sectorsFor(static_cast<qsizetype>(miniFat.size()) * 4);
    const std::uint32_t miniSectors = sectorsFor(mini.size());
    std::uint32_t dataSectors = 0;
    for (const CompoundStream& stream : streams)
        if (stream.data.size() >= kMiniCutoff)
            dataSectors += sectorsFor(stream.data.size());
    const std::uint32_t used = directorySectors + miniFatSectors + miniSectors + dataSectors;
    // For example, 20 used sectors give (20+127)/127 = 1 FAT sector.
    const std::uint32_t fatSectors = (used + 127) / 127; // each FAT sector maps 128, itself among them
    if (fatSectors > 109)
        throw std::runtime_error("too large for a header-only DIFAT");
    // total counts sectors only. The file gets one extra 512-byte block for the header.
    const std::uint32_t total = fatSectors + used;

    // FAT slots that no chain claims stay free, and this includes the tail of the last FAT sector.
    std::vector<std::uint32_t> fat(static_cast<std::size_t>(fatSectors) * 128, kFree);
    std::uint32_t next = 0;
    // Allocates count consecutive sectors starting at next and links them in order, ending with
    // end-of-chain. For a count of zero it returns end-of-chain, so an empty mini FAT or mini
    // stream gets no start sector.
    auto chain = [&](std::uint32_t count) {
        const std::uint32_t first = next;
        for (std::uint32_t k = 0; k < count; ++k)
            fat[next + k] = k + 1 < count ? next + k + 1 : kEndOfChain;
        next += count;
        return count ? first : kEndOfChain;
    };
    // The FAT sectors occupy sectors 0 to fatSectors-1, which is why DIFAT slot i below simply
    // holds i.
    for (std::uint32_t k = 0; k < fatSectors; ++k)
        fat[next++] = kFatSector;
    const std::uint32_t directoryStart = chain(directorySectors);
    const std::uint32_t miniFatStart = chain(miniFatSectors);
    const std::uint32_t miniStart = chain(miniSectors);
    // Large streams are allocated after the mini stream, in stream order.
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (streams[i].data.size() >= kMiniCutoff)
            starts[i] = chain(sectorsFor(streams[i].data.size()));

    QByteArray file((1 + static_cast<qsizetype>(total)) * kSector, '\0');
    const unsigned char signature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    std::memcpy(file.data(), signature, 8);
    writeLe16(file, 0x18, 0x3E);
    writeLe16(file, 0x1A, 3);
    writeLe16(file, 0x1C, 0xFFFE);
    writeLe16(file, 0x1E, 9);
    writeLe16(file, 0x20, 6);
    writeLe32(file, 0x2C, fatSectors);
    writeLe32(file, 0x30, directoryStart);
    writeLe32(file, 0x38, kMiniCutoff);
    writeLe32(file, 0x3C, miniFatStart);
    writeLe32(file, 0x40, miniFatSectors);
    writeLe32(file, 0x44, kEndOfChain);
    for (int i = 0; i < 109; ++i)
        writeLe32(file, 0x4C + 4 * i,
            static_cast<std::uint32_t>(i) < fatSectors ? static_cast<std::uint32_t>(i) : kFree);
    // Sector numbers start after the 512-byte header, so sector 0 is at file offset 512.
    auto sectorOffset = [&](std::uint32_t sector) { return (static_cast<qsizetype>(sector) + 1) * kSector; };
    for (std::size_t i = 0; i < fat.size(); ++i)
        writeLe32(file, sectorOffset(0) + 4 * static_cast<qsizetype>(i), fat[i]);

    // Directory: the root, then each stream as the right sibling of the one before.
    for (std::size_t i = 0; i <= streams.size(); ++i) {
        // The root's child is entry 1, and each stream's right sibling is the next entry, which
        // forms a chain of black entries.
        const qsizetype entry = sectorOffset(directoryStart) + static_cast<qsizetype>(i) * 128;
        const QString name = i == 0 ? QStringLiteral("Root Entry") : streams[i - 1].name;
        for (qsizetype c = 0; c < name.size(); ++c)
            writeLe16(file, entry + 2 * c, name[c].unicode());
        writeLe16(file, entry + 0x40, static_cast<std::uint16_t>((name.size() + 1) * 2));
        file[entry + 0x42] = static_cast<char>(i == 0 ? 5 : 2);
        file[entry + 0x43] = 1; // black
        writeLe32(file, entry + 0x44, kFree);
        // The last stream's right sibling is free, which ends the chain.
        writeLe32(
            file, entry + 0x48, i > 0 && i < streams.size() ? static_cast<std::uint32_t>(i + 1) : kFree);
        writeLe32(file, entry + 0x4C, i == 0 && !streams.empty() ? 1 : kFree);
        if (i == 0) {
            // The root entry records the mini stream's start and its padded length. A file without
            // small streams gets end-of-chain.
            writeLe32(file, entry + 0x74, mini.isEmpty() ? kEndOfChain : miniStart);
            writeLe32(file, entry + 0x78, static_cast<std::uint32_t>(mini.size()));
        } else {
            writeLe32(file, entry + 0x74, starts[i - 1]);
            writeLe32(file, entry + 0x78, static_cast<std::uint32_t>(streams[i - 1].data.size()));
        }
    }
    // Unused entry slots in the last directory sector get free sibling and child fields, so a zero
    // in those fields is not read as a link to the root.
    for (qsizetype d = static_cast<qsizetype>(streams.size()) + 1; d < directorySectors * 4; ++d)
        for (qsizetype field : { 0x44, 0x48, 0x4C })
            writeLe32(file, sectorOffset(directoryStart) + d * 128 + field, kFree);
    for (std::size_t i = 0; i < miniFat.size(); ++i)
        writeLe32(file, sectorOffset(miniFatStart) + 4 * static_cast<qsizetype>(i), miniFat[i]);
    // Fills the rest of the mini FAT's last sector with free entries.
    for (qsizetype i = static_cast<qsizetype>(miniFat.size()); i < miniFatSectors * 128; ++i)
        writeLe32(file, sectorOffset(miniFatStart) + 4 * i, kFree);
    if (!mini.isEmpty())
        std::memcpy(
            file.data() + sectorOffset(miniStart), mini.constData(), static_cast<std::size_t>(mini.size()));
    // Large streams are copied to their first sector. Their chain is contiguous, so a single copy
    // fills every sector, and the tail of the last sector stays zero.
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (streams[i].data.size() >= kMiniCutoff)
            std::memcpy(file.data() + sectorOffset(starts[i]), streams[i].data.constData(),
                static_cast<std::size_t>(streams[i].data.size()));
    return file;
}

namespace {

// Encodes text one byte per character. Code points below 0x80 and from 0xA0 to 0xFF map to
// themselves. Other characters are looked up in the table, and the character at index k becomes
// byte 0x80+k. Any other character throws.
QByteArray windows1252(const QString& text)
{
    static const char16_t high[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
        0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D,
        0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };
    QByteArray out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
            out += static_cast<char>(u);
            continue;
        }
        const auto* found = std::find(std::begin(high), std::end(high), u);
        if (found == std::end(high))
            throw std::runtime_error("character outside Windows-1252 in a compressed piece");
        out += static_cast<char>(0x80 + (found - std::begin(high)));
    }
    return out;
}

// One FKP page of character properties over stream ranges [begin, end), ranges in order.
struct FcRun {
    // begin is the first byte offset of the range in the stream, and end is one past its last
    // byte.
    std::uint32_t begin;
    std::uint32_t end;
    QByteArray sprms;
};

// FKP pages over stream ranges; a paragraph page has 13-byte entries and word-counted property lists.
QByteArray propertyFkp(std::vector<FcRun> runs, bool paragraphs)
{
    // The runs are taken by value, so sorting here leaves the caller's vector unchanged.
    std::sort(runs.begin(), runs.end(), [](const FcRun& a, const FcRun& b) { return a.begin < b.begin; });
    // Gaps between runs get a run without properties, so the FCs stay contiguous.
    std::vector<FcRun> all;
    for (const FcRun& run : runs) {
        // A run that starts before the previous one ends is kept as given. Only a positive gap is
        // filled.
        if (!all.empty() && all.back().end < run.begin)
            all.push_back({ all.back().end, run.begin, {} });
        all.push_back(run);
    }
    // The page begins with count+1 offsets, followed by one offset byte per run (or a 13-byte
    // entry per run for paragraphs). Property data is packed downwards from the end, and byte 511
    // holds the run count.
    QByteArray page(512, '\0');
    const auto count = static_cast<qsizetype>(all.size());
    // The count is checked after gaps are filled, so inserted empty runs count towards the limit
    // of 100.
    if (count > 100)
        throw std::runtime_error("too many character runs for one page");
    // Property data grows downwards from byte 511 and is kept on even offsets, because the entry
    // byte stores the offset divided by two.
    qsizetype free = 511;
    for (qsizetype i = 0; i < count; ++i) {
        writeLe32(page, 4 * i, all[static_cast<std::size_t>(i)].begin);
        const QByteArray& sprms = all[static_cast<std::size_t>(i)].sprms;
        // A run without properties keeps a zero offset byte, so no property list is attached to
        // it.
        if (sprms.isEmpty())
            continue;
        if (paragraphs) {
            // A word count, then the style number (0) and the properties, padded to whole words.
            const QByteArray body = QByteArray(2, '\0') + sprms + QByteArray(sprms.size() % 2 ? 1 : 0, '\0');
            // For example, 3 property bytes give a body of 2+3+1 = 6 bytes and free = (511-2-6) &
            // ~1 = 502. Byte 503 holds the word count 3, the body sits at 504 to 509, and the
            // entry byte is 251.
            free = (free - 2 - body.size()) & ~qsizetype { 1 };
            page[free] = 0;
            page[free + 1] = static_cast<char>(body.size() / 2);
            std::memcpy(page.data() + free + 2, body.constData(), static_cast<std::size_t>(body.size()));
            // Only the first byte of the 13-byte paragraph entry is set, to the data offset
            // divided by two. The other twelve bytes stay zero.
            page[4 * (count + 1) + 13 * i] = static_cast<char>(free / 2);
            continue;
        }
        // For example, 3 property bytes give free = (511-1-3) & ~1 = 506. The length byte goes at
        // 506, the bytes at 507 to 509, and the entry byte is 253.
        free = (free - 1 - sprms.size()) & ~qsizetype { 1 };
        page[free] = static_cast<char>(sprms.size());
        std::memcpy(page.data() + free + 1, sprms.constData(), static_cast<std::size_t>(sprms.size()));
        page[4 * (count + 1) + i] = static_cast<char>(free / 2);
    }
    // The final offset closes the last range, so the page covers [first begin, last end).
    writeLe32(page, 4 * count, all.back().end);
    page[511] = static_cast<char>(count);
    return page;
}

// The number of property lists (0x01 records) at the start of a CLX.
std::uint16_t prcCount(const QByteArray& clx)
{
    std::uint16_t count = 0;
    // Each record is a 0x01 byte, a 16-bit length and that many bytes. Records of 4 and 2 bytes
    // are found at offsets 0 and 7, giving a count of 2. The walk stops at the first byte that is
    // not 0x01.
    for (qsizetype at = 0; at < clx.size() && clx[at] == '\x01'; at += 3 + readLe16(clx, at + 1))
        ++count;
    return count;
}

} // namespace

// Builds a stylesheet: an 18-byte header after its own 16-bit size, then one length-prefixed entry
// per style in the given order. A style's position in the vector is its style number.
QByteArray makeWordStylesheet(const std::vector<WordStyle>& styles, bool word6)
{
    // The fixed part of each entry is 8 bytes for Word 6/95 and 10 bytes otherwise. The header
    // stores this size so a reader knows where the name starts.
    const qsizetype baseSize = word6 ? 8 : 10;
    QByteArray stsh(2 + 18, '\0');
    writeLe16(stsh, 0, 18); // the header's size
    writeLe16(stsh, 2, static_cast<std::uint16_t>(styles.size()));
    writeLe16(stsh, 4, static_cast<std::uint16_t>(baseSize));
    for (const WordStyle& style : styles) {
        // A type of 0 produces a zero-length entry, so the slot keeps its style number without a
        // definition.
        if (style.type == 0) {
            stsh += QByteArray(2, '\0'); // an empty slot
            continue;
        }
        QByteArray entry(baseSize, '\0');
        // The type goes in the low four bits and the base style in the bits above, so type 2 with
        // base 0 gives 0x0002.
        writeLe16(entry, 2, static_cast<std::uint16_t>(style.type | (style.base << 4)));
        // A type-1 style gets two property lists, the first being two zero bytes. Every other type
        // gets only the character property list.
        const std::vector<QByteArray> upxs = style.type == 1
            ? std::vector<QByteArray> { QByteArray(2, '\0'), style.characterSprms }
            : std::vector<QByteArray> { style.characterSprms };
        writeLe16(entry, 4, static_cast<std::uint16_t>(upxs.size()));
        // The name "S", counted and with a terminating zero.
        if (word6)
            entry += QByteArray("\x01S\0", 3);
        else
            entry += QByteArray("\x01\0S\0\0\0", 6);
        // Each property list starts on an even offset, with a 16-bit byte count before it. For
        // example, a Word 6/95 type-2 style with 3 property bytes grows from 11 to 12, then to 17,
        // and is finally padded to 18 bytes.
        for (const QByteArray& upx : upxs) {
            if (entry.size() % 2)
                entry += '\0';
            entry += QByteArray(2, '\0');
            writeLe16(entry, entry.size() - 2, static_cast<std::uint16_t>(upx.size()));
            entry += upx;
        }
        if (entry.size() % 2)
            entry += '\0';
        // The entry's byte length goes in front of it. The entry is already even at this point, so
        // the next entry starts aligned.
        stsh += QByteArray(2, '\0');
        writeLe16(stsh, stsh.size() - 2, static_cast<std::uint16_t>(entry.size()));
        stsh += entry;
    }
    return stsh;
}

// Builds a Word binary document. The pieces' text follows the FIB area in WordDocument, and the
// piece table, stylesheet and property bin tables go to 1Table, or to WordDocument itself for Word
// 6/95. FKP pages are appended to WordDocument, the optional patch callback runs last, and both
// streams are placed in a compound file.
QByteArray makeWordDocument(const WordDocumentPlan& plan)
{
    // An nFib from 101 to 105 selects the Word 6/95 layout, which has a different identifier and
    // FIB offsets and stores all text one byte per character.
    const bool word6 = plan.nFib >= 101 && plan.nFib <= 105;
    // kWordTextStart zero bytes reserve the FIB, so the first piece's text starts at that offset.
    QByteArray document(kWordTextStart, '\0');
    QByteArray table;
    writeLe16(document, 0, word6 ? 0xA5DC : 0xA5EC);
    writeLe16(document, 2, plan.nFib);
    writeLe16(document, 6, 0x0409);

    // The text of each piece, and where it went.
    struct Placed {
        std::uint32_t cp, count, fc;
        bool compressed;
    };
    std::vector<Placed> placed;
    std::uint32_t cp = 0;
    for (const WordPiece& piece : plan.pieces) {
        // Word 6/95 text is always single-byte. Otherwise an uncompressed piece is written in
        // UTF-16LE, two bytes per character.
        const bool compressed = piece.compressed || word6;
        const auto fc = static_cast<std::uint32_t>(document.size());
        if (compressed) {
            document += windows1252(piece.text);
        } else {
            for (QChar c : piece.text) {
                document += static_cast<char>(c.unicode() & 0xFF);
                document += static_cast<char>(c.unicode() >> 8);
            }
        }
        // The character count is taken from the QString. It advances the CP by one per character,
        // whatever the byte width of the piece.
        const auto count = static_cast<std::uint32_t>(piece.text.size());
        placed.push_back({ cp, count, fc, compressed });
        cp += count;
    }
    // The last trailingStory characters are left out of the main text count, clamped at zero.
    // Pieces of 10 and 5 characters with trailingStory 5 give ccpText 10.
    const std::uint32_t ccpText = cp - std::min(cp, plan.trailingStory);

    QByteArray clx;
    std::vector<std::uint16_t> prms;
    for (const WordPiece& piece : plan.pieces) {
        if (piece.properties.isEmpty()) {
            prms.push_back(0);
            continue;
        }
        // The PRM's low bit marks an index into the property lists. The index is counted before
        // this piece's record is appended, so the first piece with properties refers to record 0.
        prms.push_back(static_cast<std::uint16_t>(1 | (prcCount(clx) << 1)));
        clx += '\x01';
        clx += QByteArray(2, '\0');
        writeLe16(clx, clx.size() - 2, static_cast<std::uint16_t>(piece.properties.size()));
        clx += piece.properties;
    }
    // The piece table follows the property lists: a 0x02 byte, a 32-bit length, count+1 CPs, and
    // then one 8-byte descriptor per piece.
    const qsizetype pcdt = clx.size();
    clx += '\x02';
    clx += QByteArray(4, '\0');
    for (const Placed& p : placed)
        clx += QByteArray(4, '\0'), writeLe32(clx, clx.size() - 4, p.cp);
    // The closing CP is the total character count, including any trailing story.
    clx += QByteArray(4, '\0'), writeLe32(clx, clx.size() - 4, cp);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        QByteArray pcd(8, '\0');
        // Outside Word 6/95, a compressed piece stores twice its byte offset together with
        // 0x40000000. For example, fc 1536 is stored as 3072 | 0x40000000.
        writeLe32(pcd, 2, p.compressed && !word6 ? (p.fc * 2) | 0x40000000u : p.fc);
        writeLe16(pcd, 6, prms[i]);
        clx += pcd;
    }
    // The length covers everything after the 5-byte header. Two pieces give 3*4 + 2*8 = 28.
    writeLe32(clx, pcdt + 1, static_cast<std::uint32_t>(clx.size() - pcdt - 5));

    // Flags are collected here and written only after all parts of the FIB are filled in.
    std::uint16_t flags = plan.extraFlags;
    // Word 6/95 keeps its tables in the WordDocument stream, after the text.
    QByteArray& tables = word6 ? document : table;
    // In Word 6/95 the FIB marks the text as running from kWordTextStart to the current end of the
    // stream. The piece table is appended after that point, so it lies outside the text range.
    if (word6) {
        writeLe32(document, 0x18, kWordTextStart);
        writeLe32(document, 0x1C, static_cast<std::uint32_t>(document.size()));
        writeLe32(document, 0x34, ccpText);
        // A single piece with no trailing story is described by the FIB text range alone. In every
        // other case the piece table is added and flag 0x0004 is set.
        if (placed.size() != 1 || plan.trailingStory != 0) {
            flags |= 0x0004; // complex: the piece table sits in the WordDocument stream
            writeLe32(document, 0x160, static_cast<std::uint32_t>(document.size()));
            writeLe32(document, 0x164, static_cast<std::uint32_t>(clx.size()));
            document += clx;
        }
    } else {
        // The table stream is still empty here, so the CLX lands at offset 0 of 1Table.
        flags |= 0x0200; // the table stream is 1Table
        writeLe16(document, 0x20, 14);
        writeLe16(document, 0x3E, 22);
        writeLe32(document, kFibCcpText, ccpText);
        writeLe16(document, 0x98, 93);
        writeLe32(document, kFibFcClx, 0);
        writeLe32(document, kFibFcClx + 4, static_cast<std::uint32_t>(clx.size()));
        table += clx;
    }
    // The stylesheet is appended to whichever stream holds the tables. Its offset and size go to
    // 0x60 in Word 6/95 and to 0xA2 otherwise.
    if (!plan.stylesheet.isEmpty()) {
        const qsizetype field = word6 ? 0x60 : 0xA2;
        writeLe32(document, field, static_cast<std::uint32_t>(tables.size()));
        writeLe32(document, field + 4, static_cast<std::uint32_t>(plan.stylesheet.size()));
        tables += plan.stylesheet;
    }
    // Each entry pairs a list of CP runs with the FIB field for its bin table. A field of 0 means
    // the Word 6/95 layout writes no paragraph properties.
    const std::pair<const std::vector<WordCharacterRun>*, qsizetype> properties[]
        = { { &plan.characterRuns, word6 ? 0xB8 : kFibFcPlcfBteChpx },
              { &plan.paragraphRuns, word6 ? 0 : kFibFcPlcfBtePapx } };
    for (const auto& [runsOfCp, fibField] : properties) {
        if (runsOfCp->empty() || fibField == 0)
            continue;
        std::vector<FcRun> runs;
        // Each run is split at piece boundaries and turned into byte ranges. For example, run CP 8
        // to 20 over an uncompressed piece at CP 5 with 10 characters and fc 1536 gives bytes 1542
        // to 1556.
        for (const WordCharacterRun& run : *runsOfCp) {
            for (const Placed& p : placed) {
                const std::uint32_t begin = std::max(run.begin, p.cp),
                                    end = std::min(run.end, p.cp + p.count);
                const std::uint32_t width = p.compressed ? 1 : 2;
                if (begin < end)
                    runs.push_back({ p.fc + (begin - p.cp) * width, p.fc + (end - p.cp) * width, run.sprms });
            }
        }
        // FKP pages sit on 512-byte boundaries of WordDocument and are addressed by page number,
        // so the stream is padded first.
        document += QByteArray((512 - document.size() % 512) % 512, '\0');
        const auto pageNumber = static_cast<std::uint32_t>(document.size() / 512);
        const QByteArray page = propertyFkp(runs, fibField == kFibFcPlcfBtePapx);
        document += page;
        // The bin table: two stream positions and the page number (16-bit in Word 6/95).
        QByteArray bin(word6 ? 10 : 12, '\0');
        // The bin table covers the page's first offset up to its last one. The last offset is
        // found at index count, read from byte 511.
        writeLe32(bin, 0, readLe32(page, 0));
        writeLe32(bin, 4, readLe32(page, 4 * static_cast<unsigned char>(page[511])));
        if (word6)
            writeLe16(bin, 8, static_cast<std::uint16_t>(pageNumber));
        else
            writeLe32(bin, 8, pageNumber);
        // In Word 6/95, tables refers to WordDocument, so the bin table follows the page in that
        // same stream.
        writeLe32(document, fibField, static_cast<std::uint32_t>(tables.size()));
        writeLe32(document, fibField + 4, static_cast<std::uint32_t>(bin.size()));
        tables += bin;
    }
    writeLe16(document, 0x0A, flags);
    // The callback sees the finished streams and may change any byte before they are packaged.
    if (plan.patch)
        plan.patch(document, table);
    // 1Table is added only outside Word 6/95, where the tables were written into their own stream.
    std::vector<CompoundStream> streams = { { QStringLiteral("WordDocument"), document } };
    if (!word6)
        streams.push_back({ QStringLiteral("1Table"), table });
    return makeCompoundFileWithStreams(streams);
}

} // namespace lexomira::test
