// Word's text of a document as every reader builds it: UTF-16 code units, the marks of
// WordTextMarks.h at paragraph, cell and row ends, a limit on its length, and a paragraph mark at
// the end. Built in the QString the reader hands over, so the text is never copied.
#pragma once

#include "documents/text/WordTextMarks.h"

#include <QString>

#include <algorithm>
#include <cstddef>

namespace lexomira::documents {

// The most text a reader gives for one document, in UTF-16 code units (twice Word's own ceiling): a
// small file that unpacks or repeats into more, or a header that claims more, is refused rather
// than held in memory.
inline constexpr std::size_t kMaxWordTextLength = std::size_t { 64 } * 1024 * 1024;

class WordTextBuilder {
public:
    explicit WordTextBuilder(std::size_t maxLength = kMaxWordTextLength)
        : m_maxLength(maxLength)
    {
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    char16_t back() const { return m_data[m_size - 1]; }
    char16_t at(std::size_t i) const { return m_data[i]; }
    // The code units, for readers that rewrite what they have appended; valid until the next append.
    char16_t* data() { return m_data; }

    // Whether the text has grown past the limit; readers stop reading then.
    bool overLimit() const { return m_size > m_maxLength; }
    std::size_t maxLength() const { return m_maxLength; }
    // The reason given for a text past the limit.
    QString limitMessage() const;

    // Room past the limit for the piece that passes it, so that the text is not copied then.
    static constexpr std::size_t kRoomPastLimit = std::size_t { 1 } << 20;

    // Room for n code units; at most the limit and the room past it are reserved.
    void reserve(std::size_t n)
    {
        n = std::min(n, m_maxLength + kRoomPastLimit);
        if (n > m_capacity)
            grow(n - m_size);
    }
    void append(char16_t c)
    {
        if (m_size == m_capacity)
            grow(1);
        m_data[m_size++] = c;
    }
    void append(const char16_t* text, std::size_t length);
    // Room for n more code units at the end, returned for the caller to fill; what it leaves unused
    // it gives back with truncate().
    char16_t* extend(std::size_t n)
    {
        if (m_capacity - m_size < n)
            grow(n);
        char16_t* room = m_data + m_size;
        m_size += n;
        return room;
    }
    // `count` times the code unit c.
    void appendRepeated(char16_t c, std::size_t count);
    // A copy of the text's own [start, start + length).
    void appendOwn(std::size_t start, std::size_t length);
    // One character, as two code units when beyond U+FFFF.
    void appendCharacter(char32_t c);
    // Text an XML parser has checked (well-formed UTF-8).
    void appendWellFormedUtf8(const char* text, std::size_t length);
    // Shortens the text to its first n code units.
    void truncate(std::size_t n)
    {
        if (n < m_size)
            m_size = n;
    }
    void erase(std::size_t position, std::size_t n);
    void popBack() { --m_size; }

    // The end of a paragraph; the ends of cells and rows are WordStory's.
    void endParagraph() { append(kParagraphMark); }

    // The text, handed over: Word's story always ends with a paragraph mark, also after a final
    // table or a paragraph whose mark the file left out; empty text stays empty.
    QString finish();

private:
    // Makes room for n more code units, doubling the room so that appending stays linear.
    void grow(std::size_t n);

    QString m_text; // sized to the room; the text is its first m_size code units
    char16_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_maxLength;
};

} // namespace lexomira::documents
