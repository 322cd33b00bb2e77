// The counting rules written out as plainly as possible, to check the fast counter against.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace lexomira::test {

// Tabs and line feeds become spaces, runs of spaces collapse to one, and spaces (U+0020 only) are
// trimmed from both ends. Carriage returns stay.
QString normalizeDocumentString(const QString& text);

struct NaiveRow {
    QString phrase; // without the leading space
    int words = 0;
    std::uint32_t frequency = 0;
    std::uint32_t range = 0; // documents the phrase occurs in; 0 when not asked for
    bool operator==(const NaiveRow&) const = default;
};

// Normalise each document, split at CR, trim, split at spaces, form every phrase of every length
// (joined, then lower-cased), tally, keep those met at least minimumFrequency times, and sort by
// frequency, then phrase in UTF-16 code-unit order. With withRange, each row also gets its range, and
// phrases met in fewer than minimumRange documents are left out.
std::vector<NaiveRow> naiveCount(const std::vector<QString>& documents, const std::vector<int>& lengths,
    std::uint32_t minimumFrequency = 2, bool withRange = false, std::uint32_t minimumRange = 1);

} // namespace lexomira::test
