// Word's text as the counting rules see it: tabs and line feeds are spaces, carriage returns end
// paragraphs, and words are what single spaces separate. Every other character belongs to a word.
#pragma once

#include <QString>
#include <QStringView>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lexomira {

inline bool isWordSeparator(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

inline constexpr char16_t paragraphEnd = u'\r';

// The index of the first space, tab, line feed or carriage return at or after i, or size. Eight code
// units are judged at a time: most words are shorter, so one step finds a word's end.
inline qsizetype nextWordBreak(const char16_t* data, qsizetype i, qsizetype size)
{
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi16(u' ');
    const __m128i tab = _mm_set1_epi16(u'\t');
    const __m128i lineFeed = _mm_set1_epi16(u'\n');
    const __m128i carriageReturn = _mm_set1_epi16(static_cast<short>(paragraphEnd));
    while (size - i >= 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i breaks
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(block, space), _mm_cmpeq_epi16(block, tab)),
                _mm_or_si128(_mm_cmpeq_epi16(block, lineFeed), _mm_cmpeq_epi16(block, carriageReturn)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(breaks));
        if (mask != 0)
            return i + __builtin_ctz(mask) / 2;
        i += 8;
    }
#endif
    while (i < size && data[i] != paragraphEnd && !isWordSeparator(data[i]))
        ++i;
    return i;
}

// Calls word(QStringView) for every word and endParagraph() after every paragraph that held a word.
// Gives the same words and paragraphs as normalising the text and splitting it at CR and spaces.
template <typename WordFn, typename EndFn>
void forEachWord(QStringView text, WordFn&& word, EndFn&& endParagraph)
{
    const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    bool paragraphHasWords = false;
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = data[i];
        if (c == paragraphEnd) {
            if (paragraphHasWords) {
                endParagraph();
                paragraphHasWords = false;
            }
            ++i;
        } else if (isWordSeparator(c)) {
            ++i;
        } else {
            const qsizetype start = i;
            i = nextWordBreak(data, i + 1, size);
            word(text.mid(start, i - start));
            paragraphHasWords = true;
        }
    }
    if (paragraphHasWords)
        endParagraph();
}

} // namespace lexomira
