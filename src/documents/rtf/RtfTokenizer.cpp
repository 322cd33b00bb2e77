/*
 * Tokenizes RTF held in a ByteSource through one 64 KiB block. next() looks at the first byte and
 * hands backslash forms to controlWord(), which may pass on to hexByte() or binary(). peek() and
 * peekSecond() call fill() whenever the block runs short. fail() sets a failure that stays: every
 * later next() returns an Error token with the first message. A Text token points into the block,
 * which the next fill() overwrites.
 */
#include "documents/rtf/RtfTokenizer.h"

#include "documents/container/ByteSource.h"

#include <algorithm>

namespace lexomira::documents {

namespace {

bool isLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(int c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for a non-hex byte so hexByte() can fall back to a plain symbol.
int hexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

RtfTokenizer::RtfTokenizer(const ByteSource& source)
    : m_source(source)
    , m_block(kBlockSize)
{
}

bool RtfTokenizer::fill()
{
    // Keeps the bytes not yet read at the front of the block and reads on after them.
    if (m_failed)
        return false;
    // Slides the unread tail to the front so that a token split across blocks stays contiguous;
    // m_blockOffset moves by the bytes dropped.
    const std::size_t kept = m_end - m_position;
    std::copy(m_block.begin() + static_cast<std::ptrdiff_t>(m_position),
        m_block.begin() + static_cast<std::ptrdiff_t>(m_end), m_block.begin());
    m_blockOffset += m_position;
    m_position = 0;
    m_end = kept;
    const std::uint64_t size = m_source.size();
    const std::uint64_t readFrom = m_blockOffset + kept;
    // At the end of the file this succeeds only while bytes remain unread.
    if (readFrom >= size)
        return kept > 0;
    const std::size_t length
        = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize - kept, size - readFrom));
    // A read failure sets m_readFailed as well, so callers can tell an unreadable file from a
    // malformed one.
    if (!m_source.readAt(readFrom, m_block.data() + kept, length)) {
        m_readFailed = true;
        m_failed = true;
        m_error = QStringLiteral("read error at offset %1").arg(readFrom);
        return false;
    }
    m_end = kept + length;
    return true;
}

int RtfTokenizer::peek()
{
    if (m_position == m_end && !fill())
        return -1;
    return static_cast<unsigned char>(m_block[m_position]);
}

int RtfTokenizer::peekSecond()
{
    if (m_end - m_position < 2 && !fill())
        return -1;
    return m_end - m_position < 2 ? -1 : static_cast<unsigned char>(m_block[m_position + 1]);
}

RtfTokenizer::Token RtfTokenizer::fail(const QString& error)
{
    m_failed = true;
    if (m_error.isEmpty())
        m_error = error;
    Token token;
    token.kind = Kind::Error;
    return token;
}

RtfTokenizer::Token RtfTokenizer::next()
{
    Token token;
    while (true) {
        if (m_failed)
            return fail(m_error);
        m_tokenOffset = offset();
        const int c = peek();
        // Either the end of the file or a read failure inside fill(), which sets m_failed.
        if (c < 0) {
            if (m_failed)
                return fail(m_error);
            return token; // End
        }
        if (c == '\r' || c == '\n') {
            ++m_position;
            continue;
        }
        if (c == '{' || c == '}') {
            ++m_position;
            token.kind = c == '{' ? Kind::GroupStart : Kind::GroupEnd;
            return token;
        }
        if (c == '\\') {
            ++m_position;
            return controlWord();
        }
        // A run of plain text, up to the next special byte or the end of this block.
        const char* begin = m_block.data() + m_position;
        const char* end = m_block.data() + m_end;
        // The run also stops at the block's end, so a long run arrives as several Text tokens.
        const char* stop = std::find_if(
            begin, end, [](char b) { return b == '\\' || b == '{' || b == '}' || b == '\r' || b == '\n'; });
        m_position += static_cast<std::size_t>(stop - begin);
        token.kind = Kind::Text;
        token.text = begin;
        token.length = static_cast<std::size_t>(stop - begin);
        return token;
    }
}

RtfTokenizer::Token RtfTokenizer::controlWord()
{
    Token token;
    int c = peek();
    if (c < 0)
        return token; // a lone backslash at the end of the file: the file simply ends
    if (!isLetter(c)) {
        ++m_position;
        if (c == '\'')
            return hexByte();
        token.kind = Kind::ControlSymbol;
        token.symbol = c == '\r' ? '\n' : static_cast<char>(c);
        return token;
    }
    std::size_t length = 0;
    // Letters past kMaxWordLength are consumed but not stored. A 40-letter word gives length 40,
    // which exceeds 32, so the word is an empty view and matches no known word.
    while (isLetter(c = peek())) {
        if (length < kMaxWordLength)
            m_word[length] = static_cast<char>(c);
        ++length;
        ++m_position;
    }
    token.kind = Kind::ControlWord;
    token.word = length <= kMaxWordLength ? std::string_view(m_word, length) : std::string_view();

    bool negative = false;
    // In "\li-x" the hyphen stays unread and becomes text.
    if (c == '-' && isDigit(peekSecond())) { // a hyphen without digits is text after the word
        ++m_position;
        negative = true;
    }
    std::int64_t value = 0;
    while (isDigit(c = peek())) {
        token.hasParameter = true;
        // Capping at 2^31 keeps value from overflowing on long digit runs. For \fs99999999999 the
        // value stops at 2147483648 and clamps to INT32_MAX; for a negative parameter, -2^31 is
        // exactly INT32_MIN.
        value = std::min<std::int64_t>(value * 10 + (c - '0'), std::int64_t { 1 } << 31);
        ++m_position;
    }
    if (token.hasParameter) {
        value = negative ? -value : value;
        token.parameter = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    }
    // Only one space is the word's delimiter; any further spaces are text.
    if (c == ' ')
        ++m_position;
    // \bin without digits stays an ordinary control word.
    if (token.word == "bin" && token.hasParameter)
        return binary(token.parameter);
    return token;
}

RtfTokenizer::Token RtfTokenizer::hexByte()
{
    Token token;
    // For \' followed by a non-hex byte, the \' becomes a control symbol. With one hex digit, that
    // digit alone is the byte.
    const int high = hexValue(peek());
    if (high < 0) {
        token.kind = Kind::ControlSymbol;
        token.symbol = '\'';
        return token;
    }
    ++m_position;
    const int low = hexValue(peek());
    token.kind = Kind::HexByte;
    if (low < 0) {
        token.byte = static_cast<unsigned char>(high);
    } else {
        ++m_position;
        token.byte = static_cast<unsigned char>(high * 16 + low);
    }
    return token;
}

RtfTokenizer::Token RtfTokenizer::binary(std::int32_t length)
{
    Token token;
    token.kind = Kind::Binary;
    // Zero or a negative length skips nothing.
    if (length <= 0)
        return token;
    const std::uint64_t start = offset();
    const std::uint64_t size = m_source.size();
    // min() keeps the subtraction from wrapping when start lies beyond size.
    if (static_cast<std::uint64_t>(length) > size - std::min(start, size))
        return fail(QStringLiteral("\\bin%1 at offset %2 runs past the end of the file (%3 bytes)")
                        .arg(length)
                        .arg(m_tokenOffset)
                        .arg(size));
    const std::uint64_t after = start + static_cast<std::uint64_t>(length);
    // Data lying past the block discards the block. For example, with the block covering 0 to
    // 65536, start 100 and length 100000 give after 100100; the next fill() then reads from
    // 100100.
    if (after <= m_blockOffset + m_end) {
        m_position += static_cast<std::size_t>(length);
    } else {
        m_blockOffset = after;
        m_position = 0;
        m_end = 0;
    }
    token.length = static_cast<std::size_t>(length);
    return token;
}

} // namespace lexomira::documents
