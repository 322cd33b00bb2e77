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
#include <iterator>
#include <string_view>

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
    if (directory.contains(QStringLiteral("StarWriterDocument")))
        return DocumentText::unknownFormat(QStringLiteral("StarWriter document (OLE2 compound file)"));
    return DocumentText::error(
        ReadFailure::UnsupportedFormat, QStringLiteral("OLE2 compound file without a Word document stream"));
}

bool startsWith(const QByteArray& head, const char* prefix, std::size_t length)
{
    return static_cast<std::size_t>(head.size()) >= length
        && std::memcmp(head.constData(), prefix, length) == 0;
}

// Whether text without a byte order mark is UTF-8: every sequence well formed, except one cut
// short by the end of the head. Controls do not matter; a NUL byte is never in text.
bool looksLikeUtf8(const QByteArray& head, bool wholeFile)
{
    const auto* p = reinterpret_cast<const unsigned char*>(head.constData());
    const auto* end = p + head.size();
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            if (c == 0)
                return false;
            ++p;
            continue;
        }
        const int n = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
        if (n == 0)
            return false;
        for (int i = 1; i < n; ++i) {
            if (p + i == end)
                return !wholeFile;
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0) || (c == 0xF0 && p[1] < 0x90)
            || (c == 0xF4 && p[1] >= 0x90))
            return false; // overlong, a surrogate, or beyond U+10FFFF
        p += n;
    }
    return true;
}

// Text in an 8-bit code page: no controls but the ones text holds.
bool looksLikeEightBitText(const QByteArray& head)
{
    return std::none_of(head.begin(), head.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 32 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != 0x1A;
    });
}

struct Signature {
    std::size_t offset;
    std::string_view bytes;
    const char* what;
};

using namespace std::string_view_literals;

// Word-processing formats of other programs, which only an outside converter can read.
constexpr Signature kForeignWordProcessing[] = {
    { 0, "\xFFWPC"sv, "WordPerfect document" },
    { 0, "\x31\xBE\x00\x00"sv, "Word for DOS or Windows Write document" },
    { 0, "\x32\xBE\x00\x00"sv, "Windows Write document" },
    { 0, "\xFE\x37\x00\x1C"sv, "Word for Macintosh 4 document" },
    { 0, "\xFE\x37\x00\x23"sv, "Word for Macintosh 5 document" },
};

// Formats that are no document at all: named, so that the error says what the file is.
constexpr Signature kOtherFormats[] = {
    { 0, "\x89PNG\r\n\x1A\n"sv, "PNG image" },
    { 0, "\xFF\xD8\xFF"sv, "JPEG image" },
    { 0, "GIF87a"sv, "GIF image" },
    { 0, "GIF89a"sv, "GIF image" },
    { 0, "II*\x00"sv, "TIFF image" },
    { 0, "MM\x00*"sv, "TIFF image" },
    { 8, "WEBP"sv, "WebP image" },
    { 8, "WAVE"sv, "WAV audio" },
    { 8, "AVI "sv, "AVI video" },
    { 0, "ID3"sv, "MP3 audio" },
    { 0, "OggS"sv, "Ogg audio or video" },
    { 0, "fLaC"sv, "FLAC audio" },
    { 4, "ftyp"sv, "MP4 or QuickTime video" },
    { 0, "\x1F\x8B"sv, "gzip archive" },
    { 0, "BZh"sv, "bzip2 archive" },
    { 0,
        "\xFD"
        "7zXZ\x00"sv,
        "xz archive" },
    { 0, "7z\xBC\xAF\x27\x1C"sv, "7-Zip archive" },
    { 0, "Rar!\x1A\x07"sv, "RAR archive" },
    { 0, "\x28\xB5\x2F\xFD"sv, "Zstandard archive" },
    { 257, "ustar"sv, "tar archive" },
    { 0,
        "\x7F"
        "ELF"sv,
        "program (ELF executable)" },
    { 0, "MZ"sv, "Windows program" },
    { 0, "SQLite format 3\x00"sv, "SQLite database" },
    { 0, "%!PS"sv, "PostScript document" },
};

const Signature* findSignature(const QByteArray& head, const Signature* begin, const Signature* end)
{
    for (const Signature* s = begin; s != end; ++s) {
        if (static_cast<std::size_t>(head.size()) >= s->offset + s->bytes.size()
            && std::memcmp(head.constData() + s->offset, s->bytes.data(), s->bytes.size()) == 0)
            return s;
    }
    return nullptr;
}

QString firstBytes(const QByteArray& head)
{
    return QString::fromLatin1(head.left(8).toHex(' '));
}

} // namespace

DocumentText readDocumentFromSource(const ByteSource& source)
{
    // Word opens an empty file as a blank document, and "New document" in a file manager makes one.
    if (source.size() == 0)
        return DocumentText::success({});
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
    if (const Signature* foreign
        = findSignature(head, std::begin(kForeignWordProcessing), std::end(kForeignWordProcessing)))
        return DocumentText::unknownFormat(
            QString::fromLatin1(foreign->what) + QStringLiteral(", not a Word document"));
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
    // Text in UTF-8 (declared by its mark, or valid throughout the head) is text whatever controls
    // it holds; the counting rules decide what they mean.
    const bool wholeFile = source.size() == static_cast<std::uint64_t>(head.size());
    if (body.size() < head.size() || looksLikeUtf8(head, wholeFile))
        return readPlainTextDocument(source);
    if (const Signature* other = findSignature(head, std::begin(kOtherFormats), std::end(kOtherFormats)))
        return notWord(QString::fromLatin1(other->what));
    if (looksLikeEightBitText(body))
        return readPlainTextDocument(source);
    // Only formats recognised above go to an outside converter: anything else would come back as
    // garbage text, or fail slowly.
    return DocumentText::error(ReadFailure::UnsupportedFormat,
        QStringLiteral("unrecognised content (starts with %1)").arg(firstBytes(head)));
}

} // namespace lexomira::documents
