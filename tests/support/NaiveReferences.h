// Plain references for the opt-in rules over a count: the longest-only rule, shared passages by
// enumeration and punctuation trimming, written for clarity over speed, to check the fast ones against.
#pragma once

#include "NaiveCounter.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace lexomira::test {

// The word with punctuation (general categories Pc, Pd, Ps, Pe, Pi, Pf, Po) removed from both ends.
QString naiveTrimPunctuation(const QString& word);

// Each document's paragraphs as lists of lower-case words, split as the counting rules split them;
// with trimPunctuation, words trimmed and words of punctuation alone dropped.
std::vector<std::vector<QStringList>> naiveParagraphs(
    const std::vector<QString>& documents, bool trimPunctuation = false);

// naiveCount over the words of naiveParagraphs, trimmed or not.
std::vector<NaiveRow> naiveCountWords(const std::vector<QString>& documents, const std::vector<int>& lengths,
    std::uint32_t minimumFrequency, bool trimPunctuation);

// The rows without each row P for which another row has more words, holds P's words as a contiguous
// run and has P's frequency: every pair of rows compared.
std::vector<NaiveRow> naiveLongestOnly(const std::vector<NaiveRow>& rows);

// Every run of at least minimumWords words of a paragraph, tallied with the documents and the words
// around each occurrence; those met in two documents or more that no word extends on either side at
// every occurrence. Longest first, then most frequent, then in UTF-16 order; range filled in.
std::vector<NaiveRow> naiveSharedPassages(const std::vector<QString>& documents, int minimumWords);

} // namespace lexomira::test
