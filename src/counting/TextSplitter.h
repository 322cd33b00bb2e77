// Word's text as the counting rules see it: tabs and line feeds are spaces, carriage returns end
// paragraphs, and words are what single spaces separate. Every other character belongs to a word.
#pragma once

#include <QString>
#include <QStringView>

namespace lexomira {

inline bool isWordSeparator(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

inline constexpr char16_t paragraphEnd = u'\r';

// Calls word(QStringView) for every word and endParagraph() after every paragraph that held a word.
// Gives the same words and paragraphs as normalising the text and splitting it at CR and spaces.
template <typename WordFn, typename EndFn>
void forEachWord(QStringView text, WordFn&& word, EndFn&& endParagraph)
{
    const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    bool paragraphHasWords = false;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= size; ++i) {
        const char16_t c = i < size ? data[i] : paragraphEnd;
        if (c == paragraphEnd || isWordSeparator(c)) {
            if (start >= 0) {
                word(text.mid(start, i - start));
                paragraphHasWords = true;
                start = -1;
            }
            if (c == paragraphEnd && paragraphHasWords) {
                endParagraph();
                paragraphHasWords = false;
            }
        } else if (start < 0) {
            start = i;
        }
    }
}

} // namespace lexomira
