#include "documents/doc/WordBinaryReader.h"

#include "documents/container/ByteSource.h"
#include "documents/container/CompoundFile.h"
#include "documents/doc/WordProperties.h"
#include "documents/text/CodePages.h"
#include "documents/text/WordStory.h"
#include "documents/text/WordTextBuilder.h"
#include "text/LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace lexomira::documents {

namespace {

// The FIB's flag word (offset 0x0A), the same in every version with a FIB.
constexpr std::uint16_t kFlagComplex = 0x0004;
constexpr std::uint16_t kFlagEncrypted = 0x0100;
constexpr std::uint16_t kFlagWhichTableStream = 0x0200;
constexpr std::uint16_t kFlagExtendedCharacters = 0x1000; // Word 6/95: text stored as UTF-16
constexpr std::uint16_t kFlagObfuscated = 0x8000;

// Word 6/95 FIB: fixed offsets in the WordDocument stream.
constexpr std::size_t kWord6CharacterSet = 0x14; // 0 Windows ANSI, 256 Macintosh
constexpr std::size_t kWord6FcMin = 0x18;
constexpr std::size_t kWord6CcpText = 0x34;
constexpr std::size_t kWord6FcStshf = 0x60;
constexpr std::size_t kWord6FcPlcfBteChpx = 0xB8;
constexpr std::size_t kWord6FcClx = 0x160;
constexpr std::size_t kWord6FibSize = 0x168;

// Word 97 FIB: indexes into the variable parts.
constexpr std::size_t kLwCcpText = 3;
constexpr std::size_t kFcLcbStshf = 1;
constexpr std::size_t kFcLcbPlcfBteChpx = 12;
constexpr std::size_t kFcLcbPlcfBtePapx = 13;
constexpr std::size_t kFcLcbClx = 33;

constexpr std::size_t kFkpSize = 512;

using CodeTable = CodePageTable;

// 8-bit text of the older versions is in Mac Roman when saved on a Macintosh, else in the ANSI
// code page of the document's language.
const CodeTable& eightBitTable(std::uint16_t lid, bool macintosh)
{
    static const CodeTable western = singleByteCodePageTable(1252);
    static const CodeTable cyrillic = singleByteCodePageTable(1251);
    static const CodeTable central = singleByteCodePageTable(1250);
    static const CodeTable greek = singleByteCodePageTable(1253);
    static const CodeTable turkish = singleByteCodePageTable(1254);
    static const CodeTable macRoman = singleByteCodePageTable(10000);
    if (macintosh)
        return macRoman;
    switch (lid & 0x3FF) {
    case 0x19:
    case 0x22:
    case 0x23:
    case 0x02:
    case 0x2F:
        return cyrillic; // ru uk be bg mk
    case 0x05:
    case 0x0E:
    case 0x15:
    case 0x18:
    case 0x1B:
    case 0x24:
    case 0x1C:
        return central;
    case 0x08:
        return greek;
    case 0x1F:
        return turkish;
    case 0x1A:
        return (lid == 0x0C1A) ? cyrillic : central; // Serbian Cyrillic, else Croatian
    default:
        return western;
    }
}

const CodeTable& cp1252()
{
    return eightBitTable(0, false);
}

// Text properties of a range of the WordDocument stream, from the character FKPs.
struct PropertyRun {
    std::uint32_t begin;
    std::uint32_t end;
    bool dropped; // deleted revision or hidden text
    bool deleted; // a deleted revision, cell marks and all; hidden text keeps its table's cell marks
    char16_t symbol; // the character a symbol placeholder stands for, or 0
};

// Turns the characters of the main story into Word's text: fields reduced to their results,
// cell ends written as CR 7, special characters dropped.
class TextBuilder {
public:
    explicit TextBuilder(std::size_t expected)
        : m_story(m_text, [this](char16_t mark) { m_text.append(mark); })
    {
        m_text.reserve(expected + expected / 16 + 1);
    }

    void add(char16_t c)
    {
        switch (c) {
        case 19:
            m_fields.push_back(false);
            ++m_instructionDepth;
            return;
        case 20:
            if (!m_fields.empty() && !m_fields.back()) {
                m_fields.back() = true;
                --m_instructionDepth;
            }
            return;
        case 21:
            if (!m_fields.empty()) {
                if (!m_fields.back())
                    --m_instructionDepth;
                m_fields.pop_back();
            }
            return;
        default:
            break;
        }
        if (m_instructionDepth > 0)
            return;
        if (c < 32) {
            switch (c) {
            case 7:
                addCellEnd();
                return;
            case 9:
            case 11:
            case 12:
            case 13:
            case 14:
            case 30:
            case 31:
                break;
            default:
                return; // pictures, note and comment marks, drawn objects, separators
            }
        }
        m_text.append(c);
    }

    // The end of a cell or a row: the cell's paragraph mark and the cell mark.
    void addCellEnd()
    {
        if (m_instructionDepth > 0)
            return;
        m_story.appendCellEnd();
    }

    QString finish() { return m_text.finish(); }

private:
    WordTextBuilder m_text;
    WordStory m_story;
    std::vector<bool> m_fields; // open fields: whether the separator was met
    int m_instructionDepth = 0;
};

DocumentText damaged(const QString& detail)
{
    return DocumentText::error(ReadFailure::Damaged, detail);
}

// One piece of the main story: `count` characters at byte `fc` of the WordDocument stream.
struct Piece {
    std::uint32_t cp;
    std::uint32_t count;
    std::uint32_t fc;
    bool compressed; // one byte a character (cp1252) rather than UTF-16
    bool dropped = false; // deleted or hidden as a whole by the piece's own properties
};

// The start of the WordDocument stream read first: every FIB Word writes fits in it.
constexpr std::size_t kFibGuess = 4096;
// Structures read whole from the table stream (piece table, bin tables), and text read at a time.
constexpr std::uint32_t kMaxTableStructure = 64 * 1024 * 1024;
constexpr std::size_t kTextChunk = 1024 * 1024;

// Reads the WordDocument stream in parts: the FIB first, then only the text the piece table names
// and the property pages that describe that text; a stream of gigabytes costs no more than its text.
class WordDocumentReader {
public:
    WordDocumentReader(const CompoundFile& file, CompoundFile::Stream document)
        : m_file(file)
        , m_document(std::move(document))
        , m_size(m_document.size)
    {
    }

    DocumentText read();

private:
    DocumentText readWord97(std::uint16_t flags);
    DocumentText readWord6(std::uint16_t flags);
    QString readFib(std::size_t length);
    QString readStructure(
        const CompoundFile::Stream& stream, std::uint32_t fc, std::uint32_t lcb, QByteArray& out) const;
    QString readPieceTable(
        const QByteArray& clx, bool word6, std::uint32_t ccpText, std::vector<Piece>& pieces) const;
    QString checkPieces(const std::vector<Piece>& pieces);
    template <typename Visit> void forEachFkp(const QByteArray& binTable, Visit visit) const;
    void readStylesheet(const CompoundFile::Stream& stream, std::uint32_t fc, std::uint32_t lcb);
    void readCharacterRuns(const QByteArray& binTable);
    void readParagraphRuns(const QByteArray& binTable);
    QString buildText(
        const std::vector<Piece>& pieces, std::uint32_t ccpText, const CodeTable& bytes, QString& text) const;

    const CompoundFile& m_file;
    CompoundFile::Stream m_document;
    QByteArray m_fib; // the start of the WordDocument stream, up to the end of the FIB
    const unsigned char* m_data = nullptr; // m_fib's bytes
    std::size_t m_fibSize = 0;
    std::uint64_t m_size; // of the whole WordDocument stream
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_textRanges; // of the stream, sorted and merged
    std::vector<PropertyRun> m_runs; // sorted by position, not overlapping
    std::vector<std::uint32_t> m_innerCellEnds; // sorted
    bool m_word6 = false; // one-byte property modifiers and 16-bit page numbers
    doc::HiddenStyles m_hiddenStyles; // by istd
};

DocumentText WordDocumentReader::read()
{
    if (m_size < 0x20)
        return damaged(QStringLiteral("WordDocument stream: FIB truncated (%1 bytes)").arg(m_size));
    // The FIB is checked before anything else is read.
    if (const QString error = readFib(kFibGuess); !error.isEmpty())
        return damaged(error);
    const std::uint16_t nFib = le16(m_data + 2);
    const std::uint16_t flags = le16(m_data + 0x0A);
    if (flags & (kFlagEncrypted | kFlagObfuscated))
        return DocumentText::error(ReadFailure::PasswordProtected, QStringLiteral("encrypted Word document"));
    if (nFib >= 101 && nFib <= 105) {
        m_word6 = true;
        return readWord6(flags);
    }
    if (nFib > 105 && nFib <= 0x1FF)
        return readWord97(flags);
    if (nFib < 101)
        return DocumentText::error(ReadFailure::UnsupportedFormat,
            QStringLiteral("Word document of an early version (nFib %1) in an OLE2 file").arg(nFib));
    return damaged(QStringLiteral("WordDocument stream: implausible FIB version %1").arg(nFib));
}

// Reads the start of the WordDocument stream, `length` bytes or all of a shorter stream.
QString WordDocumentReader::readFib(std::size_t length)
{
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(m_size, length));
    if (size <= m_fibSize && m_data)
        return {};
    m_fib.resize(static_cast<qsizetype>(size));
    m_data = reinterpret_cast<const unsigned char*>(m_fib.constData());
    m_fibSize = size;
    return m_file.readStreamAt(m_document, 0, size, m_fib.data());
}

DocumentText WordDocumentReader::readWord97(std::uint16_t flags)
{
    // FibBase (32 bytes), then three counted arrays: 16-bit values, 32-bit values, fc/lcb pairs.
    std::size_t at = 0x20;
    if (at + 2 > m_fibSize)
        return damaged(QStringLiteral("WordDocument stream: FIB truncated"));
    const std::uint16_t csw = le16(m_data + at);
    at += 2 + std::size_t { csw } * 2;
    if (const QString error = readFib(at + 2); !error.isEmpty())
        return damaged(error);
    if (at + 2 > m_fibSize)
        return damaged(QStringLiteral("WordDocument stream: FIB truncated"));
    const std::uint16_t cslw = le16(m_data + at);
    const std::size_t lw = at + 2;
    at = lw + std::size_t { cslw } * 4;
    if (const QString error = readFib(at + 2); !error.isEmpty())
        return damaged(error);
    if (at + 2 > m_fibSize || cslw <= kLwCcpText)
        return damaged(QStringLiteral("WordDocument stream: FIB truncated"));
    const std::uint16_t cbRgFcLcb = le16(m_data + at);
    const std::size_t fcLcb = at + 2;
    if (const QString error = readFib(fcLcb + std::size_t { cbRgFcLcb } * 8); !error.isEmpty())
        return damaged(error);
    if (cbRgFcLcb <= kFcLcbClx || fcLcb + std::size_t { cbRgFcLcb } * 8 > m_fibSize)
        return damaged(QStringLiteral("WordDocument stream: FIB truncated"));

    const std::uint32_t ccpText = le32(m_data + lw + 4 * kLwCcpText);
    const std::uint32_t fcClx = le32(m_data + fcLcb + 8 * kFcLcbClx);
    const std::uint32_t lcbClx = le32(m_data + fcLcb + 8 * kFcLcbClx + 4);
    if (ccpText > kMaxWordTextLength)
        return damaged(
            QStringLiteral("WordDocument stream: main text of %1 characters, longer than %2, the limit")
                .arg(ccpText)
                .arg(kMaxWordTextLength));
    if (ccpText > m_size)
        return damaged(
            QStringLiteral("WordDocument stream: main text of %1 characters in a stream of %2 bytes")
                .arg(ccpText)
                .arg(m_size));

    const QString tableName
        = (flags & kFlagWhichTableStream) ? QStringLiteral("1Table") : QStringLiteral("0Table");
    CompoundFile::Stream table;
    if (const QString error = m_file.openStream(tableName, table); !error.isEmpty())
        return damaged(error);

    std::vector<Piece> pieces;
    QByteArray clx;
    QString error = readStructure(table, fcClx, lcbClx, clx);
    if (error.isEmpty())
        error = readPieceTable(clx, false, ccpText, pieces);
    if (!error.isEmpty())
        return damaged(tableName + QStringLiteral(" stream: ") + error);
    if (error = checkPieces(pieces); !error.isEmpty())
        return damaged(QStringLiteral("WordDocument stream: ") + error);
    // A broken style sheet or bin table is skipped: the text is still there, only its deleted and
    // hidden parts may then show.
    readStylesheet(table, le32(m_data + fcLcb + 8 * kFcLcbStshf), le32(m_data + fcLcb + 8 * kFcLcbStshf + 4));
    QByteArray binTable;
    if (readStructure(table, le32(m_data + fcLcb + 8 * kFcLcbPlcfBteChpx),
            le32(m_data + fcLcb + 8 * kFcLcbPlcfBteChpx + 4), binTable)
            .isEmpty())
        readCharacterRuns(binTable);
    if (readStructure(table, le32(m_data + fcLcb + 8 * kFcLcbPlcfBtePapx),
            le32(m_data + fcLcb + 8 * kFcLcbPlcfBtePapx + 4), binTable)
            .isEmpty())
        readParagraphRuns(binTable);
    QString text;
    if (error = buildText(pieces, ccpText, cp1252(), text); !error.isEmpty())
        return damaged(error);
    return DocumentText::success(std::move(text));
}

// One structure of a stream, read whole when it lies inside the stream and is of a sane size.
QString WordDocumentReader::readStructure(
    const CompoundFile::Stream& stream, std::uint32_t fc, std::uint32_t lcb, QByteArray& out) const
{
    out.clear();
    if (std::uint64_t { fc } + lcb > stream.size || lcb == 0)
        return QStringLiteral("piece table points past the end");
    if (lcb > kMaxTableStructure)
        return QStringLiteral("structure of %1 bytes at %2, more than the %3 allowed")
            .arg(lcb)
            .arg(fc)
            .arg(kMaxTableStructure);
    out.resize(static_cast<qsizetype>(lcb));
    return m_file.readStreamAt(stream, fc, lcb, out.data());
}

DocumentText WordDocumentReader::readWord6(std::uint16_t flags)
{
    if (m_fibSize < kWord6FibSize)
        return damaged(QStringLiteral("WordDocument stream: FIB truncated"));
    const CodeTable& bytes = eightBitTable(le16(m_data + 6), le16(m_data + kWord6CharacterSet) == 256);
    const bool wide = (flags & kFlagExtendedCharacters) != 0;
    const std::uint32_t ccpText = le32(m_data + kWord6CcpText);
    if (ccpText > kMaxWordTextLength)
        return damaged(
            QStringLiteral("WordDocument stream: main text of %1 characters, longer than %2, the limit")
                .arg(ccpText)
                .arg(kMaxWordTextLength));
    if (ccpText > m_size)
        return damaged(
            QStringLiteral("WordDocument stream: main text of %1 characters in a stream of %2 bytes")
                .arg(ccpText)
                .arg(m_size));
    std::vector<Piece> pieces;
    if (flags & kFlagComplex) {
        // A fast-saved file: the piece table is in the WordDocument stream itself.
        QByteArray clx;
        QString error
            = readStructure(m_document, le32(m_data + kWord6FcClx), le32(m_data + kWord6FcClx + 4), clx);
        if (error.isEmpty())
            error = readPieceTable(clx, true, ccpText, pieces);
        for (Piece& piece : pieces)
            piece.compressed = !wide;
        if (!error.isEmpty())
            return damaged(QStringLiteral("WordDocument stream: ") + error);
    } else {
        pieces.push_back({ 0, ccpText, le32(m_data + kWord6FcMin), !wide });
    }
    if (const QString error = checkPieces(pieces); !error.isEmpty())
        return damaged(QStringLiteral("WordDocument stream: ") + error);
    // The style sheet and the character bin table live in the WordDocument stream itself.
    readStylesheet(m_document, le32(m_data + kWord6FcStshf), le32(m_data + kWord6FcStshf + 4));
    QByteArray binTable;
    if (readStructure(
            m_document, le32(m_data + kWord6FcPlcfBteChpx), le32(m_data + kWord6FcPlcfBteChpx + 4), binTable)
            .isEmpty())
        readCharacterRuns(binTable);
    QString text;
    if (const QString error = buildText(pieces, ccpText, bytes, text); !error.isEmpty())
        return damaged(error);
    return DocumentText::success(std::move(text));
}

// The CLX: property lists (skipped), then the piece table: n+1 character positions and n piece
// descriptors of 8 bytes. Keeps the pieces of the main story, cut at its end.
QString WordDocumentReader::readPieceTable(
    const QByteArray& clx, bool word6, std::uint32_t ccpText, std::vector<Piece>& pieces) const
{
    const auto* table = reinterpret_cast<const unsigned char*>(clx.constData());
    std::uint64_t at = 0;
    const auto end = static_cast<std::uint64_t>(clx.size());
    std::vector<doc::CharacterEffect> propertyLists; // a piece may name one by its index
    while (at < end && table[at] == 0x01) {
        if (at + 3 > end)
            return QStringLiteral("property list of the piece table truncated");
        const std::size_t length = le16(table + at + 1);
        propertyLists.push_back(at + 3 + length <= end
                ? doc::characterEffect(table + at + 3, length, word6, nullptr)
                : doc::CharacterEffect {});
        at += 3 + length;
    }
    if (at + 5 > end || table[at] != 0x02)
        return QStringLiteral("piece table missing");
    const std::uint32_t lcb = le32(table + at + 1);
    at += 5;
    if (lcb > end - at || lcb < 4 || (lcb - 4) % 12 != 0)
        return QStringLiteral("piece table of %1 bytes does not fit").arg(lcb);
    const std::uint32_t count = (lcb - 4) / 12;
    const unsigned char* cps = table + at;
    const unsigned char* descriptors = cps + 4 * (std::size_t { count } + 1);
    if (le32(cps) != 0)
        return QStringLiteral("piece table does not start at the first character");
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t cp = le32(cps + 4 * i);
        const std::uint32_t next = le32(cps + 4 * (i + 1));
        if (next < cp)
            return QStringLiteral("piece table out of order at piece %1").arg(i);
        if (cp >= ccpText)
            return {};
        const std::uint32_t raw = le32(descriptors + 8 * i + 2);
        Piece piece { cp, std::min(next, ccpText) - cp, raw, true };
        // The piece's own properties: with the low bit set, the index of a property list above.
        const std::uint16_t prm = le16(descriptors + 8 * i + 6);
        if ((prm & 1) && (prm >> 1) < propertyLists.size())
            piece.dropped = propertyLists[prm >> 1].dropped;
        if (!word6) {
            piece.compressed = (raw & 0x40000000) != 0;
            piece.fc = piece.compressed ? (raw & 0x3FFFFFFF) / 2 : raw;
        }
        if (piece.count > 0 && !piece.dropped)
            pieces.push_back(piece);
    }
    const std::uint32_t last = le32(cps + 4 * std::size_t { count });
    if (last < ccpText)
        return QStringLiteral("piece table ends at character %1 before the main text ends at %2")
            .arg(last)
            .arg(ccpText);
    return {};
}

QString WordDocumentReader::checkPieces(const std::vector<Piece>& pieces)
{
    m_textRanges.clear();
    for (const Piece& piece : pieces) {
        const std::uint64_t bytes = std::uint64_t { piece.count } * (piece.compressed ? 1 : 2);
        // Positions are 32-bit: a piece may not run past 4 GiB, even in a larger stream.
        if (piece.fc > m_size || bytes > m_size - piece.fc || piece.fc + bytes > 0xFFFFFFFFu)
            return QStringLiteral("piece table points past the end (piece at character %1, offset %2)")
                .arg(piece.cp)
                .arg(piece.fc);
        m_textRanges.emplace_back(piece.fc, static_cast<std::uint32_t>(piece.fc + bytes));
    }
    // Sorted and merged, to tell which property pages describe any of the text.
    std::sort(m_textRanges.begin(), m_textRanges.end());
    std::size_t kept = 0;
    for (const auto& range : m_textRanges) {
        if (kept > 0 && range.first <= m_textRanges[kept - 1].second)
            m_textRanges[kept - 1].second = std::max(m_textRanges[kept - 1].second, range.second);
        else
            m_textRanges[kept++] = range;
    }
    m_textRanges.resize(kept);
    return {};
}

// Calls `visit(page)` for each 512-byte FKP page a bin table names (n+1 stream positions, then n
// page numbers) whose range holds some of the text. Pages outside the stream are skipped, and
// positions that go backwards end the table.
template <typename Visit> void WordDocumentReader::forEachFkp(const QByteArray& binTable, Visit visit) const
{
    const auto* table = reinterpret_cast<const unsigned char*>(binTable.constData());
    const auto lcb = static_cast<std::size_t>(binTable.size());
    const std::size_t pageNumberSize = m_word6 ? 2 : 4;
    if (lcb < 8 + pageNumberSize || (lcb - 4) % (4 + pageNumberSize) != 0)
        return;
    const std::size_t count = (lcb - 4) / (4 + pageNumberSize);
    const unsigned char* pageNumbers = table + 4 * (count + 1);
    std::array<unsigned char, kFkpSize> page {};
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t begin = le32(table + 4 * i);
        const std::uint32_t end = le32(table + 4 * (i + 1));
        if (end < begin)
            return;
        // The first text range that ends after the page's range begins.
        const auto range = std::upper_bound(m_textRanges.begin(), m_textRanges.end(), begin,
            [](std::uint32_t value, const auto& r) { return value < r.second; });
        if (range == m_textRanges.end() || range->first >= end)
            continue;
        const std::uint32_t pageNumber
            = m_word6 ? le16(pageNumbers + 2 * i) : (le32(pageNumbers + 4 * i) & 0x3FFFFF);
        const std::uint64_t at = std::uint64_t { pageNumber } * kFkpSize;
        if (at + kFkpSize > m_size)
            continue;
        if (!m_file.readStreamAt(m_document, at, kFkpSize, reinterpret_cast<char*>(page.data())).isEmpty())
            return;
        visit(page.data());
    }
}

// The style sheet: for each style, whether its character properties (or those of the styles it is
// based on) hide its text. A style sheet that does not parse leaves every style shown.
void WordDocumentReader::readStylesheet(
    const CompoundFile::Stream& stream, std::uint32_t fc, std::uint32_t lcb)
{
    QByteArray bytes;
    if (!readStructure(stream, fc, lcb, bytes).isEmpty())
        return;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    if (size < 6)
        return;
    const std::size_t cbStshi = le16(data);
    if (2 + cbStshi > size || cbStshi < 4)
        return;
    const std::size_t count = le16(data + 2);
    const std::size_t baseSize = le16(data + 4); // the fixed part of each style's description
    if (baseSize < 8)
        return;
    struct Style {
        unsigned base = 0xFFF;
        int vanish = -1;
    };
    std::vector<Style> styles;
    styles.reserve(std::min<std::size_t>(count, size / 2));
    std::size_t at = 2 + cbStshi;
    for (std::size_t istd = 0; istd < count && at + 2 <= size; ++istd) {
        const std::size_t cbStd = le16(data + at);
        at += 2;
        if (cbStd > size - at)
            break;
        const unsigned char* entry = data + at;
        at += cbStd;
        Style style;
        if (cbStd < baseSize) {
            styles.push_back(style); // an empty slot
            continue;
        }
        const unsigned sgc = le16(entry + 2) & 0x0F;
        style.base = le16(entry + 2) >> 4;
        const unsigned cupx = le16(entry + 4) & 0x0F;
        // The name: a counted string and a terminating zero, 8-bit in Word 6/95, else UTF-16.
        std::size_t upx = baseSize;
        if (m_word6)
            upx = upx < cbStd ? upx + 1 + entry[upx] + 1 : cbStd;
        else
            upx = upx + 2 <= cbStd ? upx + 2 + 2 * std::size_t { le16(entry + upx) } + 2 : cbStd;
        // The property lists, each at an even offset: a paragraph style's second is for characters,
        // a character style's first.
        const unsigned wanted = sgc == 1 ? 1 : sgc == 2 ? 0 : 16;
        for (unsigned i = 0; i < cupx && i <= wanted; ++i) {
            upx += upx & 1;
            if (upx + 2 > cbStd)
                break;
            const std::size_t length = le16(entry + upx);
            if (length > cbStd - upx - 2)
                break;
            if (i == wanted)
                style.vanish = doc::characterSprms(entry + upx + 2, length, m_word6).vanish;
            upx += 2 + length;
        }
        styles.push_back(style);
    }
    m_hiddenStyles.assign(styles.size(), false);
    for (std::size_t istd = 0; istd < styles.size(); ++istd) {
        // The first style on the way to the root that says; each "opposite of the base" on the way flips it.
        bool hidden = false, flip = false;
        for (std::size_t on = istd, step = 0; step < 64 && on < styles.size(); ++step) {
            const int vanish = styles[on].vanish;
            if (vanish == 0 || vanish == 1) {
                hidden = vanish == 1;
                break;
            }
            flip ^= vanish == 0x81;
            on = styles[on].base;
        }
        m_hiddenStyles[istd] = hidden != flip;
    }
}

// Each character FKP maps ranges of the WordDocument stream to property lists. Broken pages are
// skipped: the text is still there, only its deleted and hidden parts may then show.
void WordDocumentReader::readCharacterRuns(const QByteArray& binTable)
{
    std::uint32_t lastEnd = 0;
    forEachFkp(binTable, [&](const unsigned char* fkp) {
        const unsigned runs = fkp[kFkpSize - 1];
        if (4 * (std::size_t { runs } + 1) + runs > kFkpSize - 1)
            return;
        for (unsigned r = 0; r < runs; ++r) {
            const std::uint32_t begin = le32(fkp + 4 * r);
            const std::uint32_t end = le32(fkp + 4 * (r + 1));
            const std::size_t offset = std::size_t { fkp[4 * (std::size_t { runs } + 1) + r] } * 2;
            if (offset == 0 || end <= begin || begin < lastEnd)
                continue;
            if (offset + 1 >= kFkpSize - 1 || offset + 1 + fkp[offset] > kFkpSize - 1)
                continue;
            const doc::CharacterEffect effect
                = doc::characterEffect(fkp + offset + 1, fkp[offset], m_word6, &m_hiddenStyles);
            if (effect.dropped || effect.symbol != 0) {
                m_runs.push_back({ begin, end, effect.dropped, effect.deleted, effect.symbol });
                lastEnd = end;
            }
        }
    });
}

// Each paragraph FKP maps paragraphs (ranges ending after their mark) to property lists; the
// marks of nested tables' cells and rows are kept as the stream position just after them.
void WordDocumentReader::readParagraphRuns(const QByteArray& binTable)
{
    constexpr std::size_t kBxSize = 13; // offset byte and paragraph height
    forEachFkp(binTable, [&](const unsigned char* fkp) {
        const unsigned runs = fkp[kFkpSize - 1];
        const std::size_t bx = 4 * (std::size_t { runs } + 1);
        if (bx + kBxSize * runs > kFkpSize - 1)
            return;
        for (unsigned r = 0; r < runs; ++r) {
            const std::size_t offset = std::size_t { fkp[bx + kBxSize * r] } * 2;
            if (offset == 0 || offset + 2 >= kFkpSize - 1)
                continue;
            // The count is in words; 0 means the next byte holds it, with no pad byte.
            std::size_t start = offset + 1, length = std::size_t { fkp[offset] } * 2;
            if (length == 0)
                start = offset + 2, length = std::size_t { fkp[offset + 1] } * 2;
            else
                length -= 1;
            if (length < 2 || start + length > kFkpSize - 1)
                continue;
            if (doc::endsInnerCell(fkp + start + 2, length - 2)) // after the style number
                m_innerCellEnds.push_back(le32(fkp + 4 * (r + 1)));
        }
    });
    std::sort(m_innerCellEnds.begin(), m_innerCellEnds.end());
}

// The pieces' characters, read a chunk at a time.
QString WordDocumentReader::buildText(
    const std::vector<Piece>& pieces, std::uint32_t ccpText, const CodeTable& bytes, QString& text) const
{
    TextBuilder builder(ccpText);
    std::vector<unsigned char> chunk;
    for (const Piece& piece : pieces) {
        const std::uint32_t width = piece.compressed ? 1 : 2;
        const std::uint32_t pieceEnd = piece.fc + piece.count * width;
        for (std::uint32_t chunkStart = piece.fc; chunkStart < pieceEnd;) {
            const auto end = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(pieceEnd, std::uint64_t { chunkStart } + kTextChunk));
            chunk.resize(end - chunkStart);
            if (const QString error = m_file.readStreamAt(
                    m_document, chunkStart, chunk.size(), reinterpret_cast<char*>(chunk.data()));
                !error.isEmpty())
                return error;
            const unsigned char* data = chunk.data();
            std::uint32_t fc = chunkStart;
            auto addUpTo = [&](std::uint32_t stop, char16_t symbol) {
                for (; fc < stop; fc += width) {
                    const unsigned char* at = data + (fc - chunkStart);
                    const char16_t c = piece.compressed ? bytes[*at] : le16(at);
                    if (c == 13
                        && std::binary_search(m_innerCellEnds.begin(), m_innerCellEnds.end(), fc + width))
                        builder.addCellEnd();
                    else
                        builder.add(symbol != 0 && c == doc::kSymbolPlaceholder ? symbol : c);
                }
            };
            // The first run that ends after this position.
            auto run = std::upper_bound(m_runs.begin(), m_runs.end(), fc,
                [](std::uint32_t value, const PropertyRun& r) { return value < r.end; });
            while (fc < end) {
                if (run == m_runs.end() || run->begin >= end) {
                    addUpTo(end, 0);
                } else if (run->begin > fc) {
                    addUpTo(run->begin, 0);
                } else {
                    // Inside a run: whole characters up to its end.
                    const std::uint32_t stop = std::min(end, run->end);
                    if (run->deleted) {
                        fc += (stop - fc + width - 1) / width * width;
                    } else if (run->dropped) {
                        // Hidden text, but a table keeps its cells: their end marks stay.
                        for (; fc < stop; fc += width) {
                            const unsigned char* at = data + (fc - chunkStart);
                            const char16_t c = piece.compressed ? bytes[*at] : le16(at);
                            if (c == 7
                                || (c == 13
                                    && std::binary_search(
                                        m_innerCellEnds.begin(), m_innerCellEnds.end(), fc + width)))
                                builder.addCellEnd();
                        }
                    } else {
                        addUpTo(stop, run->symbol);
                    }
                    ++run;
                }
            }
            chunkStart = fc;
        }
    }
    text = builder.finish();
    return {};
}

} // namespace

DocumentText readWordBinaryDocument(const CompoundFile& file)
{
    if (!file.error().isEmpty())
        return damaged(file.error());
    if (!file.hasStream(QStringLiteral("WordDocument")))
        return DocumentText::error(ReadFailure::UnsupportedFormat,
            QStringLiteral("OLE2 compound file with a Word document only inside an embedded object"));
    CompoundFile::Stream document;
    if (const QString error = file.openStream(QStringLiteral("WordDocument"), document); !error.isEmpty())
        return damaged(error);
    return WordDocumentReader(file, std::move(document)).read();
}

DocumentText readWordForWindowsDocument(const ByteSource& source)
{
    constexpr std::size_t kHeader = 0x38;
    if (source.size() < kHeader)
        return damaged(QStringLiteral("Word for Windows 1.x/2.0 document: header truncated"));
    std::array<unsigned char, kHeader> header {};
    if (!source.readAt(0, header.data(), kHeader))
        return DocumentText::error(ReadFailure::Unreadable, QStringLiteral("read error"));
    const std::uint16_t flags = le16(&header[0x0A]);
    if (flags & kFlagEncrypted)
        return DocumentText::error(ReadFailure::PasswordProtected, QStringLiteral("encrypted Word document"));
    if (flags & kFlagComplex)
        return DocumentText::error(
            ReadFailure::UnsupportedFormat, QStringLiteral("fast-saved Word for Windows 1.x/2.0 document"));
    const std::uint32_t fcMin = le32(&header[0x18]);
    const std::uint32_t ccpText = le32(&header[0x34]);
    if (fcMin > source.size() || ccpText > source.size() - fcMin)
        return damaged(QStringLiteral("Word for Windows 1.x/2.0 document: text points past the end"));
    if (ccpText > kMaxWordTextLength)
        return damaged(QStringLiteral(
            "Word for Windows 1.x/2.0 document: main text of %1 characters, longer than %2, the limit")
                           .arg(ccpText)
                           .arg(kMaxWordTextLength));
    const CodeTable& table = cp1252();
    TextBuilder builder(ccpText);
    std::vector<char> chunk;
    for (std::uint32_t done = 0; done < ccpText;) {
        chunk.resize(std::min<std::size_t>(kTextChunk, ccpText - done));
        if (!source.readAt(std::uint64_t { fcMin } + done, chunk.data(), chunk.size()))
            return DocumentText::error(ReadFailure::Unreadable, QStringLiteral("read error"));
        for (char c : chunk)
            builder.add(table[static_cast<unsigned char>(c)]);
        done += static_cast<std::uint32_t>(chunk.size());
    }
    return DocumentText::success(builder.finish());
}

} // namespace lexomira::documents
