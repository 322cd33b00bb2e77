#include "documents/text/WordTextBuilder.h"

#include "text/Utf8.h"

#include <algorithm>
#include <cstring>

namespace lexomira::documents {

QString WordTextBuilder::limitMessage() const
{
    return QStringLiteral("text longer than %1 characters, the limit").arg(m_maxLength);
}

void WordTextBuilder::grow(std::size_t n)
{
    // Doubling stops once a little past the limit: a text that passes it is refused, so growing to
    // twice the limit would only copy it once more and hold two copies. A reader that reads on past
    // the limit still grows the text by doubling.
    const std::size_t pastLimit = m_maxLength + kRoomPastLimit;
    const std::size_t doubled = m_capacity < pastLimit ? std::min(2 * m_capacity, pastLimit) : 2 * m_capacity;
    m_capacity = std::max<std::size_t>({ m_size + n, doubled, 256 });
    // A new block and a copy rather than QString's realloc, which for large texts remaps memory
    // page by page on every doubling and keeps the allocator from reusing freed blocks.
    QString room(static_cast<qsizetype>(m_capacity), Qt::Uninitialized);
    auto* data = reinterpret_cast<char16_t*>(room.data());
    if (m_size > 0)
        std::memcpy(data, m_data, m_size * sizeof(char16_t));
    m_text.swap(room);
    m_data = data;
}

void WordTextBuilder::append(const char16_t* text, std::size_t length)
{
    if (m_capacity - m_size < length)
        grow(length);
    std::memcpy(m_data + m_size, text, length * sizeof(char16_t));
    m_size += length;
}

void WordTextBuilder::appendRepeated(char16_t c, std::size_t count)
{
    if (m_capacity - m_size < count)
        grow(count);
    std::fill_n(m_data + m_size, count, c);
    m_size += count;
}

void WordTextBuilder::appendOwn(std::size_t start, std::size_t length)
{
    if (m_capacity - m_size < length)
        grow(length); // before the copy: growing moves the text
    std::memcpy(m_data + m_size, m_data + start, length * sizeof(char16_t));
    m_size += length;
}

void WordTextBuilder::appendCharacter(char32_t c)
{
    if (m_capacity - m_size < 2)
        grow(2);
    m_size = static_cast<std::size_t>(utf8::putUtf16(c, m_data + m_size) - m_data);
}

void WordTextBuilder::appendWellFormedUtf8(const char* text, std::size_t length)
{
    if (m_capacity - m_size < length)
        grow(length);
    m_size = static_cast<std::size_t>(utf8::decodeWellFormed(text, length, m_data + m_size) - m_data);
}

void WordTextBuilder::erase(std::size_t position, std::size_t n)
{
    std::memmove(m_data + position, m_data + position + n, (m_size - position - n) * sizeof(char16_t));
    m_size -= n;
}

QString WordTextBuilder::finish()
{
    if (m_size > 0 && back() != kParagraphMark)
        append(kParagraphMark);
    m_text.truncate(static_cast<qsizetype>(m_size));
    // Room reserved up front beyond the text is handed back; the room of doubling (less than the
    // text itself) is kept, as a reallocation would make the allocator give back and fault in pages
    // again for every document.
    if (m_capacity > 2 * m_size)
        m_text.squeeze();
    m_data = nullptr;
    m_size = m_capacity = 0;
    return std::move(m_text);
}

} // namespace lexomira::documents
