/*
 * Decides whether a code point is punctuation and strips it from both ends of a word. ASCII goes
 * through a 128-entry table built at compile time, and other code points go by Qt's Unicode
 * category. The trim walks inward from each end by whole code points.
 */
#include "counting/PunctuationTrim.h"

#include <QChar>

#include <array>
#include <string_view>

namespace lexomira {
namespace {

// Only Qt's seven punctuation categories count; symbols such as currency or math signs fall to
// default and stay on the word.
bool isPunctuationCategory(QChar::Category category)
{
    switch (category) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

// Most words begin and end in ASCII: one table look-up each.
constexpr std::array<bool, 128> asciiPunctuation = [] {
    std::array<bool, 128> table {};
    for (const char c : std::string_view("!\"#%&'()*,-./:;?@[\\]_{}"))
        table[std::size_t(c)] = true;
    return table;
}();

} // namespace

bool isPunctuation(char32_t codePoint)
{
    // Code points below 128 index the table directly, with no category lookup.
    if (codePoint < 128)
        return asciiPunctuation[codePoint];
    return isPunctuationCategory(QChar::category(codePoint));
}

QStringView trimPunctuation(QStringView word)
{
    qsizetype first = 0;
    qsizetype last = word.size(); // one past the end
    while (first < last) {
        const QChar c = word[first];
        // A high surrogate followed by its low surrogate is judged as one code point; a lone
        // surrogate is judged by its own unit, is not punctuation, and stops the trim.
        if (c.isHighSurrogate() && first + 1 < last && word[first + 1].isLowSurrogate()) {
            if (!isPunctuation(QChar::surrogateToUcs4(c, word[first + 1])))
                break;
            first += 2;
        } else {
            if (!isPunctuation(c.unicode()))
                break;
            ++first;
        }
    }
    // This loop stops at first, so an all-punctuation word ends with first == last and gives an
    // empty view; "(tenancy)." gives "tenancy".
    while (last > first) {
        const QChar c = word[last - 1];
        // The check last - 1 > first keeps the pair within what the front loop left.
        if (c.isLowSurrogate() && last - 1 > first && word[last - 2].isHighSurrogate()) {
            if (!isPunctuation(QChar::surrogateToUcs4(word[last - 2], c)))
                break;
            last -= 2;
        } else {
            if (!isPunctuation(c.unicode()))
                break;
            --last;
        }
    }
    // The result is a view into word's characters, so it is valid only while they are.
    return word.mid(first, last - first);
}

} // namespace lexomira
