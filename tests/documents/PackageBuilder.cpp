#include "PackageBuilder.h"

#include <zip.h>

#include <cstring>
#include <stdexcept>

namespace lexomira::test {

namespace {

std::uint32_t readLe32(const QByteArray& bytes, qsizetype at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

std::uint16_t readLe16(const QByteArray& bytes, qsizetype at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at])
                                      | (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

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

}  // namespace

QByteArray makeZip(const std::vector<ZipEntry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create an in-memory zip");
    for (const ZipEntry& entry : entries) {
        zip_source_t* data = zip_source_buffer(archive, entry.data.constData(),
                                               static_cast<zip_uint64_t>(entry.data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("cannot add " + entry.name);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write the in-memory zip");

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

QByteArray documentXml(const QString& body)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ")
            + wordNamespaces() + QStringLiteral("><w:body>") + body + QStringLiteral("</w:body></w:document>"))
        .toUtf8();
}

QByteArray makePackage(const std::string& mainPart, const QByteArray& mainXml, const QString& contentType,
                       const QString& relationshipTarget, const QString& relationshipType)
{
    const QString relType = relationshipType.isEmpty()
        ? QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument")
        : relationshipType;
    const QByteArray types =
        (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/")
         + QString::fromStdString(mainPart) + QStringLiteral("\" ContentType=\"") + contentType
         + QStringLiteral("\"/></Types>"))
            .toUtf8();
    const QByteArray rels =
        (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                        "<Relationship Id=\"rId1\" Type=\"")
         + relType + QStringLiteral("\" Target=\"") + relationshipTarget + QStringLiteral("\"/></Relationships>"))
            .toUtf8();
    return makeZip({{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {mainPart, mainXml}});
}

QByteArray makeDocx(const QString& body)
{
    return makePackage("word/document.xml", documentXml(body), kWordMainType, QStringLiteral("word/document.xml"));
}

QString openDocumentNamespaces()
{
    return QStringLiteral(
        " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
        " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
        " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.3\"");
}

QByteArray openDocumentContentXml(const QString& body, const QString& styles)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content")
            + openDocumentNamespaces() + QStringLiteral("><office:automatic-styles>") + styles
            + QStringLiteral("</office:automatic-styles><office:body><office:text>") + body
            + QStringLiteral("</office:text></office:body></office:document-content>"))
        .toUtf8();
}

QByteArray makeOdt(const QString& body, const QString& styles, const QByteArray& mimetype)
{
    return makeZip({{"mimetype", mimetype, true},
                    {"content.xml", openDocumentContentXml(body, styles)},
                    {"META-INF/manifest.xml",
                     "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                     "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"" + mimetype + "\"/>"
                     "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                     "</manifest:manifest>"}});
}

QByteArray makeFlatOdt(const QString& body, const QString& styles)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document")
            + openDocumentNamespaces()
            + QStringLiteral(" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
                             "<office:master-styles><style:master-page style:name=\"Standard\"><style:header>"
                             "<text:p>header text</text:p></style:header></style:master-page></office:master-styles>"
                             "<office:automatic-styles>")
            + styles + QStringLiteral("</office:automatic-styles><office:body><office:text>") + body
            + QStringLiteral("</office:text></office:body></office:document>"))
        .toUtf8();
}

std::vector<ZipRecord> zipRecords(const QByteArray& zip)
{
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        throw std::runtime_error("no end of central directory");
    const std::uint16_t count = readLe16(zip, end + 10);
    qsizetype at = static_cast<qsizetype>(readLe32(zip, end + 16));
    std::vector<ZipRecord> records;
    for (int i = 0; i < count; ++i) {
        const std::uint16_t nameLength = readLe16(zip, at + 28);
        const std::uint16_t extraLength = readLe16(zip, at + 30);
        const std::uint16_t commentLength = readLe16(zip, at + 32);
        records.push_back({zip.mid(at + 46, nameLength).toStdString(), at,
                           static_cast<qsizetype>(readLe32(zip, at + 42))});
        at += 46 + nameLength + extraLength + commentLength;
    }
    return records;
}

void patchZipField(QByteArray& zip, const ZipRecord& record, ZipField field, std::uint32_t value)
{
    const int central = field == ZipField::Crc ? 16 : field == ZipField::CompressedSize ? 20 : 24;
    writeLe32(zip, record.centralOffset + central, value);
    writeLe32(zip, record.localOffset + central - 2, value);
}

void renameZipEntry(QByteArray& zip, const ZipRecord& record, const std::string& newName)
{
    if (newName.size() != record.name.size())
        throw std::runtime_error("rename must keep the name length");
    std::memcpy(zip.data() + record.centralOffset + 46, newName.data(), newName.size());
    std::memcpy(zip.data() + record.localOffset + 30, newName.data(), newName.size());
}

QByteArray makeCompoundFile(const std::vector<QString>& streamNames)
{
    constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    // Header, one FAT sector (sector 0), one directory sector (sector 1): room for 4 entries.
    QByteArray file(512 * 3, '\0');
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(file.data(), signature, 8);
    writeLe16(file, 0x18, 0x3E);
    writeLe16(file, 0x1A, 3);
    writeLe16(file, 0x1C, 0xFFFE);
    writeLe16(file, 0x1E, 9);
    writeLe16(file, 0x20, 6);
    writeLe32(file, 0x2C, 1);  // FAT sectors
    writeLe32(file, 0x30, 1);  // first directory sector
    writeLe32(file, 0x38, 4096);
    writeLe32(file, 0x3C, kEndOfChain);
    writeLe32(file, 0x44, kEndOfChain);
    writeLe32(file, 0x4C, 0);  // DIFAT[0]: the FAT is sector 0
    for (int i = 1; i < 109; ++i)
        writeLe32(file, 0x4C + 4 * i, kFree);
    const qsizetype fat = 512;
    for (int i = 0; i < 128; ++i)
        writeLe32(file, fat + 4 * i, kFree);
    writeLe32(file, fat, kFatSector);
    writeLe32(file, fat + 4, kEndOfChain);

    std::vector<QString> names = {QStringLiteral("Root Entry")};
    names.insert(names.end(), streamNames.begin(), streamNames.end());
    if (names.size() > 4)
        throw std::runtime_error("at most three streams");
    for (std::size_t i = 0; i < names.size(); ++i) {
        const qsizetype entry = 1024 + static_cast<qsizetype>(i) * 128;
        const QString& name = names[i];
        for (qsizetype c = 0; c < name.size(); ++c)
            writeLe16(file, entry + 2 * c, name[c].unicode());
        writeLe16(file, entry + 0x40, static_cast<std::uint16_t>((name.size() + 1) * 2));
        file[entry + 0x42] = static_cast<char>(i == 0 ? 5 : 2);
        writeLe32(file, entry + 0x44, kFree);
        writeLe32(file, entry + 0x48, kFree);
        writeLe32(file, entry + 0x4C, i == 0 && names.size() > 1 ? 1 : kFree);
        writeLe32(file, entry + 0x74, kEndOfChain);
    }
    return file;
}

}  // namespace lexomira::test
