/*
 * A slow, direct reference counter that the fast counter is checked against. Each document is
 * first normalised, then split into carriage-return paragraphs and space-separated words. Every
 * run of each asked length is lower-cased and tallied, together with the set of documents it
 * occurs in. Rows below the frequency or range minimum are dropped, and the rest are sorted by
 * frequency.
 */
#include "NaiveCounter.h"

#include "counting/TextSplitter.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace lexomira::test {

// A separator only sets a pending space, which is written before the next non-separator and only
// once something has been written. So separators at the start and end vanish, and any inner run
// becomes one space: "  a   b " gives "a b".
QString normalizeDocumentString(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isWordSeparator(c)) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !out.isEmpty())
            out.append(u' ');
        pendingSpace = false;
        out.append(ch);
    }
    return out;
}

std::vector<NaiveRow> naiveCount(const std::vector<QString>& documents, const std::vector<int>& lengths,
    std::uint32_t minimumFrequency, bool withRange, std::uint32_t minimumRange)
{
    std::map<std::u16string, std::uint32_t> tally;
    std::map<std::u16string, std::set<std::size_t>> documentsOf;
    for (std::size_t d = 0; d < documents.size(); ++d) {
        const QString& document = documents[d];
        const QString text = normalizeDocumentString(document);
        // A document with no words adds nothing to any tally or range.
        if (text.isEmpty())
            continue;
        // Spaces next to a carriage return survive normalisation, so each paragraph is trimmed
        // again before splitting.
        for (QString paragraph : text.split(u'\r')) {
            while (paragraph.startsWith(u' '))
                paragraph.remove(0, 1);
            while (paragraph.endsWith(u' '))
                paragraph.chop(1);
            if (paragraph.isEmpty())
                continue;
            // After normalising and trimming, words are separated by exactly one space, so the
            // split gives no empty words.
            const QStringList words = paragraph.split(u' ');
            for (const int n : lengths) {
                // Windows slide one word at a time: three words and n = 2 give w = 0 and 1, so two
                // phrases. A paragraph shorter than n gives none.
                for (qsizetype w = 0; w + n <= words.size(); ++w) {
                    // Lower-casing happens after joining, so phrases that differ only in case
                    // share one tally entry.
                    const QString phrase = words.mid(w, n).join(u' ').toLower();
                    ++tally[phrase.toStdU16String()];
                    documentsOf[phrase.toStdU16String()].insert(d);
                }
            }
        }
    }
    std::vector<NaiveRow> rows;
    for (const auto& [phrase, count] : tally) {
        // Every tallied phrase was also inserted here, so this lookup never adds an empty set.
        const auto range = std::uint32_t(documentsOf[phrase].size());
        if (count >= minimumFrequency && (!withRange || range >= minimumRange)) {
            const QString text = QString::fromStdU16String(phrase);
            // The word count is recovered from the phrase's single spaces: "a b c" has two spaces,
            // so three words. Range is written as 0 unless it was asked for.
            rows.push_back({ text, int(text.count(u' ')) + 1, count, withRange ? range : 0 });
        }
    }
    // std::u16string compares code units; map order is already phrase order, so a stable sort by
    // frequency keeps it within each frequency.
    std::stable_sort(rows.begin(), rows.end(),
        [](const NaiveRow& a, const NaiveRow& b) { return a.frequency < b.frequency; });
    return rows;
}

} // namespace lexomira::test
