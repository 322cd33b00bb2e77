// The opt-in word rule that makes "tenancy." and "tenancy" one word: punctuation is stripped from both
// ends of every word before it is counted, and a word of punctuation alone is no word at all.
#pragma once

#include <QStringView>

namespace lexomira {

// Whether the code point is punctuation: Unicode general category Pc, Pd, Ps, Pe, Pi, Pf or Po.
bool isPunctuation(char32_t codePoint);

// The word without the punctuation at its start and its end (whole code points, so a surrogate pair
// counts as one); inner punctuation stays ("low-budget", "3.5"). Empty when the word is all punctuation.
QStringView trimPunctuation(QStringView word);

} // namespace lexomira
