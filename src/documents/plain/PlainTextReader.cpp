/*
 * Reads plain text as Word's text: each line end becomes a paragraph mark and NUL code units are
 * dropped. The encoding comes from a byte order mark (UTF-16 in either order, or UTF-8); without
 * one it is UTF-8 when the bytes are valid UTF-8, else Windows-1252. readPlainTextDocument holds
 * the whole file and checks its validity before decoding. readPlainTextPieces streams 64 KiB
 * pieces through a PieceDecoder into a LineText, and when undeclared UTF-8 proves invalid it opens
 * the source again and starts over as Windows-1252. Both refuse a text that passes the builder's
 * limit.
 */
#include "documents/plain/PlainTextReader.h"
#include "documents/text/WordTextMarks.h"

#include "documents/container/ByteSource.h"
#include "documents/text/CodePages.h"
#include "documents/text/WordTextBuilder.h"
#include "text/Utf8.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexomira::documents {

namespace {

// Collects code units, turning every line end (CR LF, LF or CR) into a paragraph mark. Sized up
// front: no input gives more code units than it has bytes.
class LineText {
public:
    explicit LineText(std::size_t capacity, std::size_t maxLength = kMaxWordTextLength)
        : m_text(maxLength)
    {
        m_text.reserve(capacity + 1);
    }
    void add(char16_t c)
    {
        // A LF right after a CR is the second half of CR LF, which the CR already marked, so it is
        // swallowed and the flag cleared: CR LF LF gives two marks.
        if (c == u'\n' && m_afterCr) {
            m_afterCr = false;
            return;
        }
        // Set before the NUL and limit checks, so CR NUL LF still gives two marks: the NUL clears
        // the flag even though it is dropped.
        m_afterCr = c == u'\r';
        if (c == 0 || m_text.overLimit())
            return; // not text, or text past the limit, which is refused
        m_text.append(c == u'\n' ? kParagraphMark : c);
    }
    QString finish() { return m_text.finish(); }
    const WordTextBuilder& text() const { return m_text; }

private:
    WordTextBuilder m_text;
    bool m_afterCr = false;
};

void decodeUtf16(const QByteArray& bytes, bool bigEndian, LineText& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype units = bytes.size() / 2; // a last odd byte is no character
    for (qsizetype i = 0; i < units; ++i) {
        // Two bytes per unit, the high byte first when big-endian; surrogate pairs pass through as
        // two separate units.
        const auto c = static_cast<char16_t>(
            bigEndian ? (p[2 * i] << 8) | p[2 * i + 1] : (p[2 * i + 1] << 8) | p[2 * i]);
        out.add(c);
    }
}

void decodeUtf8(const QByteArray& bytes, LineText& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    char16_t units[2];
    while (p < end) {
        // next consumes one sequence and moves p past it; putUtf16 writes one or two units and
        // returns the end of what it wrote.
        const char16_t* last = utf8::putUtf16(utf8::next(p, end), units);
        for (const char16_t* u = units; u != last; ++u)
            out.add(*u);
    }
}

void decodeWindows1252(const QByteArray& bytes, LineText& out)
{
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        out.add(fromWindows1252(c));
    }
}

enum class Encoding { Utf16Little, Utf16Big, DeclaredUtf8, Utf8, Windows1252 };

// Decodes pieces of one encoding as they come, keeping a sequence cut between two pieces for the next.
class PieceDecoder {
public:
    PieceDecoder(Encoding encoding, LineText& out)
        : m_encoding(encoding)
        , m_out(out)
    {
    }

    // False when bytes taken for UTF-8 are not (the text is then read again as Windows-1252).
    bool decode(const char* data, std::size_t length, bool last)
    {
        // Bytes left over from the previous piece come first, so a sequence or a UTF-16 pair split
        // across pieces is decoded whole. Example: UTF-16 pieces of 3 and 5 bytes give one unit
        // and carry one byte, then three units from the six bytes held.
        m_carry.append(data, length);
        const auto* p = reinterpret_cast<const unsigned char*>(m_carry.data());
        const auto* end = p + m_carry.size();
        switch (m_encoding) {
        case Encoding::Utf16Little:
        case Encoding::Utf16Big:
            for (; end - p >= 2; p += 2)
                m_out.add(static_cast<char16_t>(
                    m_encoding == Encoding::Utf16Big ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]));
            if (last)
                p = end; // a last odd byte is no character
            break;
        case Encoding::Windows1252:
            for (; p < end; ++p)
                m_out.add(fromWindows1252(*p));
            break;
        case Encoding::DeclaredUtf8:
        case Encoding::Utf8:
            if (!decodeUtf8(p, end, last))
                return false;
            break;
        }
        // Only the consumed prefix is dropped; an unfinished sequence stays for the next call.
        m_carry.erase(
            0, static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(m_carry.data())));
        return true;
    }

private:
    bool decodeUtf8(const unsigned char*& p, const unsigned char* end, bool last)
    {
        char16_t units[2];
        while (p < end) {
            // ASCII counts as one byte without asking; a negative length means a sequence cut off
            // at the end of what is held.
            const int n = *p < 0x80 ? 1 : utf8::sequenceLength(p, end);
            if (n < 0 && !last)
                return true; // the rest comes with the next piece
            // Undeclared UTF-8 gives up at the first bad sequence, or at one still unfinished on
            // the last piece, so the caller can retry as Windows-1252; declared UTF-8 goes on and
            // leaves such bytes to next.
            if (n <= 0 && m_encoding == Encoding::Utf8)
                return false;
            const char16_t* stop = utf8::putUtf16(utf8::next(p, end), units);
            for (const char16_t* u = units; u != stop; ++u)
                m_out.add(*u);
        }
        return true;
    }

    Encoding m_encoding;
    LineText& m_out;
    std::string m_carry;
};

} // namespace

PlainTextPieces readPlainTextPieces(
    const std::function<PieceReader()>& open, std::size_t maxLength, std::size_t sizeHint)
{
    const auto unreadable = [] {
        return PlainTextPieces { DocumentText::error(ReadFailure::Unreadable, QStringLiteral("read error")) };
    };
    // 64 KiB, reused for every piece of both attempts.
    std::vector<char> buffer(std::size_t { 1 } << 16);
    std::optional<Encoding> encoding;
    // At most two passes: the second runs only after undeclared UTF-8 failed, with the encoding
    // already set to Windows-1252.
    for (int attempt = 0; attempt < 2; ++attempt) {
        PieceReader read = open();
        if (!read)
            return unreadable();
        // The first bytes tell the encoding (a byte order mark), and are skipped with it.
        std::size_t have = 0;
        std::int64_t got = 0;
        // Reads until at least three bytes are held, enough for any byte order mark, or until the
        // source ends; got is 0 afterwards only when the end was reached.
        while (have < 3 && (got = read(buffer.data() + have, buffer.size() - have)) > 0)
            have += static_cast<std::size_t>(got);
        if (got < 0)
            return unreadable();
        const std::string_view head(buffer.data(), have);
        std::size_t skip = 0;
        // The encoding is chosen on the first pass only; the retry keeps Windows-1252 and skips
        // nothing, since undeclared UTF-8 had no mark to pass over.
        if (!encoding) {
            encoding = head.substr(0, 2) == "\xFF\xFE" ? Encoding::Utf16Little
                : head.substr(0, 2) == "\xFE\xFF"      ? Encoding::Utf16Big
                : head.substr(0, 3) == "\xEF\xBB\xBF"  ? Encoding::DeclaredUtf8
                                                       : Encoding::Utf8;
        }
        if (*encoding == Encoding::Utf16Little || *encoding == Encoding::Utf16Big)
            skip = 2;
        else if (*encoding == Encoding::DeclaredUtf8)
            skip = 3;
        LineText text(sizeHint, maxLength);
        PieceDecoder decoder(*encoding, text);
        bool decoded = true;
        std::size_t from = skip;
        // last becomes true once a read has returned 0, and that final call lets the decoder
        // settle what it still carries.
        for (bool last = got == 0; decoded; last = got == 0) {
            decoded = decoder.decode(buffer.data() + from, have - from, last);
            // Checked after every piece, so an oversized text is refused before the rest is read;
            // the true flag tells the caller the limit was the reason.
            if (text.text().overLimit()) {
                return { DocumentText::error(
                             ReadFailure::Damaged, QStringLiteral("plain ") + text.text().limitMessage()),
                    true };
            }
            if (!decoded || last)
                break;
            from = 0;
            got = read(buffer.data(), buffer.size());
            if (got < 0)
                return unreadable();
            have = static_cast<std::size_t>(got);
        }
        if (decoded)
            return { DocumentText::success(text.finish()) };
        // A decoder failure can only come from undeclared UTF-8.
        encoding = Encoding::Windows1252; // not UTF-8 after all
    }
    return unreadable();
}

DocumentText readPlainTextDocument(const ByteSource& source)
{
    if (source.size() > PlainTextLimits::kMaxFileSize)
        return DocumentText::error(ReadFailure::Damaged,
            QStringLiteral("plain text file larger than %1 bytes, the limit")
                .arg(PlainTextLimits::kMaxFileSize));
    QByteArray bytes(static_cast<qsizetype>(source.size()), Qt::Uninitialized);
    if (!source.readAt(0, bytes.data(), static_cast<std::size_t>(bytes.size())))
        return DocumentText::error(ReadFailure::Unreadable, QStringLiteral("read error"));

    // The UTF-16 marks are tested before the UTF-8 one. The capacity below counts the whole file,
    // mark included.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    const bool bigEndian = bytes.startsWith("\xFE\xFF");
    LineText text(static_cast<std::size_t>(bytes.size()));
    if (utf16) {
        bytes.remove(0, 2);
        decodeUtf16(bytes, bigEndian, text);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
        decodeUtf8(bytes, text); // declared UTF-8: a broken sequence becomes U+FFFD
    } else if (utf8::isValid(bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
        decodeUtf8(bytes, text);
    } else {
        decodeWindows1252(bytes, text);
    }
    if (text.text().overLimit())
        return DocumentText::error(
            ReadFailure::Damaged, QStringLiteral("plain ") + text.text().limitMessage());
    return DocumentText::success(text.finish());
}

} // namespace lexomira::documents
