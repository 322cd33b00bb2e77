/*
 * Builds a PhraseFilter by lowering the typed text, cutting it at each space and marking every
 * vocabulary word by how it can hold the first or the last piece. The inner pieces are looked up
 * as whole words, and matches then tests a row's word numbers against the marks and those numbers.
 */
#include "results/PhraseFilter.h"

#include "counting/Vocabulary.h"

#include <QStringList>

#include <algorithm>
#include <string_view>

namespace lexomira {
namespace {

std::u16string_view viewOf(const QString& text)
{
    return { reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()) };
}

} // namespace

PhraseFilter::PhraseFilter(const QString& text, const Vocabulary& vocabulary)
{
    if (text.isEmpty())
        return;
    const QString lower = text.toLower();
    // Example: "big red ca" gives three pieces; words ending in "big" get EndsWithFirst, words
    // starting with "ca" get StartsWithLast, and "red" must be a whole word. Two spaces in a row
    // make an empty inner piece, which matches nothing.
    const QStringList pieces = lower.split(u' ');
    m_pieces = std::size_t(pieces.size());
    // One slot more because word numbers start at 1; slot 0 stays unmarked.
    m_marks.assign(vocabulary.size() + 1, 0);
    const std::u16string_view first = viewOf(pieces.front());
    const std::u16string_view last = viewOf(pieces.back());
    for (std::uint32_t number = 1; number <= vocabulary.size(); ++number) {
        const std::u16string_view word = vocabulary.word(number);
        std::uint8_t mark = 0;
        if (m_pieces == 1) {
            if (word.find(first) != std::u16string_view::npos)
                mark = Holds;
        } else {
            if (word.ends_with(first))
                mark |= EndsWithFirst;
            if (word.starts_with(last))
                mark |= StartsWithLast;
        }
        m_marks[number] = mark;
    }
    for (qsizetype i = 1; i + 1 < pieces.size(); ++i) {
        const std::uint32_t number = pieces[i].isEmpty() ? 0 : vocabulary.numberOf(viewOf(pieces[i]));
        m_inner.push_back(number);
        if (number == 0)
            std::fill(m_marks.begin(), m_marks.end(), 0); // an inner piece no word equals: nothing matches
    }
}

} // namespace lexomira
