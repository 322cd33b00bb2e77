// Phrase lengths: the ticked boxes 2..19 and the numbers typed into the "More:" field, read the same
// way by the window and by lexomira-count.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace lexomira {

inline constexpr int phraseLengthBoxes = 18; // boxes for 2 to 19 words
inline constexpr int longestPhraseLength = 32767; // lengths are 16-bit whole numbers

struct TypedLength {
    QString item; // the item as typed, trimmed
    std::optional<qint64> length; // rounded half to even; empty when out of any whole-number range
    bool isUsable() const { return length && *length >= 1 && *length <= longestPhraseLength; }
};

// The numbers of the field: cut at every comma when there is one, else at every space; items trimmed
// of spaces; empty items and items that do not read as a number (optional sign, digits, optional
// decimal part) left out; each rounded to the nearest whole number, a half to the even one.
std::vector<TypedLength> parseTypedLengths(const QString& field);

// The lengths of a run in their order: ticked boxes first (ascending), then the typed numbers in the
// order typed, each length once. Typed numbers outside 1..32767 are left out and, when `skipped` is
// given, listed there.
std::vector<int> chosenPhraseLengths(const std::array<bool, phraseLengthBoxes>& boxes, const QString& field,
    std::vector<TypedLength>* skipped = nullptr);

} // namespace lexomira
