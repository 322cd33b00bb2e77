#include "documents/FormatDetection.h"

#include "documents/container/ByteSource.h"
#include "documents/container/CompoundFile.h"
#include "documents/container/ZipPackage.h"
#include "documents/doc/WordBinaryReader.h"
#include "documents/foreign/RevengeReader.h"
#include "documents/html/HtmlReader.h"
#include "documents/html/WebArchiveReader.h"
#include "documents/odf/OpenDocumentReader.h"
#include "documents/ooxml/OoxmlReader.h"
#include "documents/ooxml/WordXmlReaders.h"
#include "documents/plain/PlainTextReader.h"
#include "documents/rtf/RtfReader.h"
#include "text/Utf8.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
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
    const DocumentText noWordStream = DocumentText::error(
        ReadFailure::UnsupportedFormat, QStringLiteral("OLE2 compound file without a Word document stream"));
    // Works 4 to 2000 and later (and Works for Macintosh 4) keep their text in these streams;
    // WordPerfect Office in the last one.
    if (directory.contains(QStringLiteral("MN0")) || directory.contains(QStringLiteral("CONTENTS"))
        || directory.contains(QStringLiteral("PerfectOffice_MAIN"))) {
        DocumentText result
            = readRevengeDocument(source, QStringLiteral("Works document (OLE2 compound file)"),
                kWorksLibrary | kWordPerfectLibrary | kMacintoshLibrary);
        return result.unknownToBuiltInReaders ? noWordStream : result;
    }
    return noWordStream;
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
        const int n = utf8::sequenceLength(p, end);
        if (n == 0)
            return false;
        if (n < 0)
            return !wholeFile;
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

struct ForeignSignature {
    std::size_t offset;
    std::string_view bytes;
    const char* what;
    unsigned libraries; // the import libraries that read it
};

// Word-processing formats of other programs, read through their import libraries; when none of
// them reads a file, an outside converter may.
constexpr ForeignSignature kForeignWordProcessing[] = {
    { 0, "\xFFWPC"sv, "WordPerfect document", kWordPerfectLibrary },
    { 0, "\x31\xBE\x00\x00"sv, "Word for DOS or Windows Write document", kWorksLibrary },
    { 0, "\x32\xBE\x00\x00"sv, "Windows Write document", kWorksLibrary },
    { 0, "{\\pwi"sv, "Pocket Word document", kWorksLibrary },
    { 0, "\xFE\x32\x00\x00"sv, "Word for Macintosh 1 document", kMacintoshLibrary },
    { 0, "\xFE\x34\x00\x00"sv, "Word for Macintosh 3 document", kMacintoshLibrary },
    { 0, "\xFE\x37\x00\x1C"sv, "Word for Macintosh 4 document", kMacintoshLibrary },
    { 0, "\xFE\x37\x00\x23"sv, "Word for Macintosh 5 document", kMacintoshLibrary },
    { 2, "ZWRT"sv, "GreatWorks document", kMacintoshLibrary },
    { 4, "BOBO"sv, "ClarisWorks or AppleWorks document", kMacintoshLibrary },
};

// Formats whose first bytes say too little to name them: binary content that nothing else
// claimed is offered to the library that knows the format, and stays unrecognised unless that
// library confirms it.
struct ForeignGuess {
    bool (*matches)(const unsigned char* head, std::size_t size);
    const char* what;
    unsigned libraries;
};

constexpr ForeignGuess kForeignGuesses[] = {
    // WordPerfect 4.2 has no header; its documents usually open with a multi-byte function code
    // (0xC0 to 0xFE), closed by the same byte. An encrypted one starts with FE FF 61 61.
    { [](const unsigned char* h, std::size_t) { return h[0] >= 0xC0 && h[0] != 0xFF; },
        "WordPerfect 4.2 document", kWordPerfectLibrary },
    // Works 2 and 3 for DOS and Windows: a version below 6, then 0xFE.
    { [](const unsigned char* h, std::size_t n) { return n >= 2 && h[0] < 6 && h[1] == 0xFE; },
        "Works document", kWorksLibrary },
    // MacWrite (version 3 or 6), MacWrite II (0x2E 0x2E) and MacWrite Pro (4 4), in 16-bit words.
    { [](const unsigned char* h, std::size_t n) {
         return n >= 4 && h[0] == 0
             && (h[1] == 3 || h[1] == 6 || (h[1] == 0x2E && h[2] == 0 && h[3] == 0x2E)
                 || (h[1] == 4 && h[2] == 0 && h[3] == 4));
     },
        "MacWrite document", kMacintoshLibrary },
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

// A guess holds only when its library reads words from the file, or finds it encrypted: a file
// that merely parses (the WordPerfect 4.2 check accepts most bytes) is not taken for a document.
std::optional<DocumentText> readGuessedForeignDocument(const ByteSource& source, const ForeignGuess& guess)
{
    DocumentText result = readRevengeDocument(source, QString::fromLatin1(guess.what), guess.libraries);
    if (result.failure == ReadFailure::PasswordProtected)
        return result;
    if (result.ok() && std::any_of(result.text.cbegin(), result.text.cend(), [](QChar c) {
            return c.isLetterOrNumber();
        }))
        return result;
    return std::nullopt;
}

// A zip is an OpenDocument package when it names its kind in a "mimetype" entry and has no
// [Content_Types].xml; anything else is offered to the WordprocessingML reader, which names
// what it finds. The package is opened once, for both.
DocumentText readZipFile(const ByteSource& source)
{
    DocumentText failure;
    const auto package = ZipPackage::open(source, failure);
    if (!package)
        return failure;
    if (package->find(QStringLiteral("[Content_Types].xml")) < 0) {
        const std::int64_t mimetype = package->find(QStringLiteral("mimetype"));
        if (mimetype >= 0)
            return readOpenDocumentPackage(*package, mimetype);
    }
    return readOoxmlPackage(*package);
}

constexpr std::string_view kXmlPackage = "http://schemas.microsoft.com/office/2006/xmlPackage"sv;

enum class Markup { Unknown, Html, Word2003, FlatOpc, FlatOpenDocument, OtherXml, NotMarkup };

bool isNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':'
        || c == '_' || c == '-' || c == '.';
}

// The name of the first element in `head`, skipping the XML declaration, processing
// instructions, comments and a DOCTYPE; empty when the head ends first.
QByteArray rootElementName(const QByteArray& head)
{
    qsizetype i = 0;
    for (;;) {
        i = head.indexOf('<', i);
        if (i < 0 || i + 1 >= head.size())
            return {};
        if (head.mid(i, 4) == "<!--") {
            i = head.indexOf("-->", i + 4);
            if (i < 0)
                return {};
            continue;
        }
        const char next = head[i + 1];
        if (next == '?' || next == '!') {
            i = head.indexOf('>', i + 1);
            if (i < 0)
                return {};
            continue;
        }
        qsizetype end = i + 1;
        while (end < head.size() && isNameChar(head[end]))
            ++end;
        return head.mid(i + 1, end - i - 1);
    }
}

Markup markupOf(const QByteArray& head)
{
    // Text that merely starts with "<" ("<<Title>>", "< 5 minutes"): no tag, declaration or comment.
    const char second = head.size() > 1 ? head[1] : ' ';
    if (!(isNameChar(second) && second != '-' && second != '.' && !(second >= '0' && second <= '9'))
        && second != '?' && second != '!')
        return Markup::NotMarkup;
    const QByteArray lower = head.toLower();
    const QByteArray root = rootElementName(head);
    const QByteArray local = root.mid(root.indexOf(':') + 1);
    // A page, or a fragment of one saved without its html element.
    static const char* const kHtmlRoots[] = {
        "html",
        "head",
        "body",
        "meta",
        "title",
        "link",
        "style",
        "script",
        "p",
        "div",
        "span",
        "table",
        "h1",
        "h2",
        "h3",
        "h4",
        "h5",
        "h6",
        "ul",
        "ol",
        "pre",
        "blockquote",
        "center",
        "font",
        "b",
        "i",
        "u",
        "a",
        "br",
        "hr",
        "img",
    };
    for (const char* html : kHtmlRoots)
        if (root.compare(html, Qt::CaseInsensitive) == 0)
            return Markup::Html;
    if (local == "wordDocument")
        return Markup::Word2003;
    if (local == "package" && head.contains(kXmlPackage.data()))
        return Markup::FlatOpc;
    if (local == "document" && head.contains("urn:oasis:names:tc:opendocument:xmlns:office:1.0"))
        return Markup::FlatOpenDocument;
    if (!root.isEmpty() && local.compare("body", Qt::CaseInsensitive) != 0
        && local.compare("head", Qt::CaseInsensitive) != 0)
        return lower.startsWith("<!doctype html") ? Markup::Html : Markup::OtherXml;
    // No root in sight (a long prologue), or an HTML fragment.
    if (lower.contains("<html") || lower.contains("<!doctype html") || lower.contains("<body")
        || lower.contains("<head"))
        return Markup::Html;
    return Markup::Unknown;
}

// `head` is the start of the file with any byte order mark and leading white space removed, in
// UTF-8; it starts with '<'.
DocumentText readMarkupFile(const ByteSource& source, const QByteArray& head)
{
    switch (markupOf(head)) {
    case Markup::Html:
        return readHtmlDocument(source);
    case Markup::Word2003:
        return readWord2003Xml(source);
    case Markup::FlatOpc:
        return readFlatOpc(source);
    case Markup::FlatOpenDocument:
        return readFlatOpenDocument(source);
    case Markup::NotMarkup:
        return readPlainTextDocument(source);
    case Markup::OtherXml:
    case Markup::Unknown:
        break;
    }
    return DocumentText::error(
        ReadFailure::UnsupportedFormat, QStringLiteral("XML document, not a Word document"));
}

// The first 4096 bytes after a UTF-16 byte order mark, in UTF-8, without NUL characters and with
// the white space around them removed: enough to tell a web page or XML document saved as UTF-16
// from text.
std::optional<QByteArray> utf16Head(const ByteSource& source)
{
    QByteArray bytes(
        static_cast<qsizetype>(std::min<std::uint64_t>(source.size(), kHeadSize + 2)), Qt::Uninitialized);
    if (!source.readAt(0, bytes.data(), static_cast<std::size_t>(bytes.size())))
        return std::nullopt;
    const bool bigEndian = bytes.startsWith("\xFE\xFF");
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + 2;
    const qsizetype units = (bytes.size() - 2) / 2; // a last odd byte is no character
    QString text;
    text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const auto c = static_cast<char16_t>(
            bigEndian ? (p[2 * i] << 8) | p[2 * i + 1] : (p[2 * i + 1] << 8) | p[2 * i]);
        if (c != 0)
            text.append(QChar(c));
    }
    return text.toUtf8().trimmed();
}

template <typename Entry>
const Entry* findSignature(const QByteArray& head, const Entry* begin, const Entry* end)
{
    for (const Entry* s = begin; s != end; ++s) {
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
        return readZipFile(source);
    if (startsWith(head, reinterpret_cast<const char*>(kCompoundFileSignature), 8))
        return readCompoundFile(source);
    if (startsWith(head, "{\\rtf", 5))
        return readRtfDocument(source);
    if (startsWith(head, "%PDF-", 5))
        return notWord(QStringLiteral("PDF document"));
    if (startsWith(head, "\xDB\xA5\x2D\x00", 4) || startsWith(head, "\x9B\xA5\x21\x00", 4))
        return readWordForWindowsDocument(source);
    if (const ForeignSignature* foreign
        = findSignature(head, std::begin(kForeignWordProcessing), std::end(kForeignWordProcessing)))
        return readRevengeDocument(source, QString::fromLatin1(foreign->what), foreign->libraries);
    if (startsWith(head, "\xFE\xFF\x61\x61", 4) && source.size() <= RevengeLimits::kMaxFileSize) {
        if (std::optional<DocumentText> result = readGuessedForeignDocument(source, kForeignGuesses[0]))
            return std::move(*result);
    }
    if (startsWith(head, "\xFF\xFE", 2) || startsWith(head, "\xFE\xFF", 2)) {
        const std::optional<QByteArray> text = utf16Head(source);
        if (!text)
            return DocumentText::error(ReadFailure::Unreadable, QStringLiteral("read error"));
        return text->startsWith('<') ? readMarkupFile(source, *text) : readPlainTextDocument(source);
    }

    QByteArray body = head;
    if (startsWith(body, "\xEF\xBB\xBF", 3))
        body.remove(0, 3);
    const QByteArray trimmed = body.trimmed();
    if (trimmed.startsWith('<'))
        return readMarkupFile(source, trimmed);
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
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.constData());
    for (const ForeignGuess& guess : kForeignGuesses) {
        if (source.size() > RevengeLimits::kMaxFileSize
            || !guess.matches(bytes, static_cast<std::size_t>(head.size())))
            continue;
        if (std::optional<DocumentText> result = readGuessedForeignDocument(source, guess))
            return std::move(*result);
    }
    // Only formats recognised above go to an outside converter: anything else would come back as
    // garbage text, or fail slowly.
    return DocumentText::error(ReadFailure::UnsupportedFormat,
        QStringLiteral("unrecognised content (starts with %1)").arg(firstBytes(head)));
}

} // namespace lexomira::documents
