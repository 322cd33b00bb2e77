#include "documents/FormatDetection.h"

#include "documents/ByteSource.h"
#include "documents/CompoundFile.h"
#include "documents/MarkupReaders.h"
#include "documents/OoxmlReader.h"
#include "documents/PlainTextReader.h"
#include "documents/RtfReader.h"
#include "documents/WebArchiveReader.h"
#include "documents/WordBinaryReader.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace lexomira::documents {

namespace {

constexpr std::size_t kHeadSize = 4096;

DocumentText notWord(const QString& what)
{
    return DocumentText::error(
        ReadFailure::UnsupportedFormat, what + QStringLiteral(", not a Word document"));
}

// The compound file is parsed once, and the Word reader reads from that same parse.
DocumentText readCompoundFile(const ByteSource& source)
{
    const CompoundFile file(source);
    const CompoundFileDirectory directory { file.names(), file.error() };
    if (!directory.ok())
        return DocumentText::error(ReadFailure::Damaged, directory.error);
    if (directory.contains(QStringLiteral("EncryptedPackage"))
        || directory.contains(QStringLiteral("EncryptionInfo")))
        return DocumentText::error(ReadFailure::PasswordProtected,
            QStringLiteral("encrypted OOXML package (OLE2 compound file with EncryptedPackage)"));
    if (directory.contains(QStringLiteral("WordDocument")))
        return readWordBinaryDocument(file);
    if (directory.contains(QStringLiteral("Workbook")) || directory.contains(QStringLiteral("Book")))
        return notWord(QStringLiteral("Excel 97-2003 workbook (OLE2 compound file)"));
    if (directory.contains(QStringLiteral("PowerPoint Document")))
        return notWord(QStringLiteral("PowerPoint 97-2003 presentation (OLE2 compound file)"));
    return DocumentText::error(
        ReadFailure::UnsupportedFormat, QStringLiteral("OLE2 compound file without a Word document stream"));
}

bool startsWith(const QByteArray& head, const char* prefix, std::size_t length)
{
    return static_cast<std::size_t>(head.size()) >= length
        && std::memcmp(head.constData(), prefix, length) == 0;
}

bool looksLikeText(const QByteArray& head)
{
    return std::none_of(head.begin(), head.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 32 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != 0x1A;
    });
}

QString firstBytes(const QByteArray& head)
{
    return QString::fromLatin1(head.left(8).toHex(' '));
}

} // namespace

DocumentText readDocumentFromSource(const ByteSource& source)
{
    if (source.size() == 0)
        return DocumentText::error(ReadFailure::UnsupportedFormat, QStringLiteral("empty file"));
    QByteArray head(
        static_cast<qsizetype>(std::min<std::uint64_t>(source.size(), kHeadSize)), Qt::Uninitialized);
    if (!source.readAt(0, head.data(), static_cast<std::size_t>(head.size())))
        return DocumentText::error(ReadFailure::Unreadable, QStringLiteral("read error"));

    if (startsWith(head, "PK\x03\x04", 4) || startsWith(head, "PK\x05\x06", 4))
        return readZipDocument(source);
    if (startsWith(head, reinterpret_cast<const char*>(kCompoundFileSignature), 8))
        return readCompoundFile(source);
    if (startsWith(head, "{\\rtf", 5))
        return readRtfDocument(source);
    if (startsWith(head, "%PDF-", 5))
        return notWord(QStringLiteral("PDF document"));
    if (startsWith(head, "\xDB\xA5\x2D\x00", 4) || startsWith(head, "\x9B\xA5\x21\x00", 4))
        return readWordForWindowsDocument(source);
    if (startsWith(head, "\x31\xBE\x00\x00", 4))
        return DocumentText::unknownFormat(QStringLiteral("Word for DOS document"));
    if (startsWith(head, "\xFFWPC", 4))
        return DocumentText::unknownFormat(QStringLiteral("WordPerfect document, not a Word document"));
    if (startsWith(head, "\xFF\xFE", 2) || startsWith(head, "\xFE\xFF", 2))
        return readPlainTextDocument(source);

    QByteArray body = head;
    if (startsWith(body, "\xEF\xBB\xBF", 3))
        body.remove(0, 3);
    const QByteArray trimmed = body.trimmed();
    if (trimmed.startsWith('<'))
        return readMarkupDocument(source, trimmed);
    if (looksLikeWebArchive(trimmed))
        return readWebArchive(source);
    if (looksLikeText(body))
        return readPlainTextDocument(source);
    return DocumentText::unknownFormat(
        QStringLiteral("unrecognised content (starts with %1)").arg(firstBytes(head)));
}

} // namespace lexomira::documents
