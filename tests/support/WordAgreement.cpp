/*
 * Splits each text into case-folded words, counts each word, and scores the overlap per reference
 * word as the smaller of its two counts. For example, a word met 3 times in the reference and
 * twice in ours adds 2 to shared.
 */
#include "WordAgreement.h"

#include <QHash>

#include <algorithm>

namespace lexomira::test {
namespace {

QHash<QString, int> wordCounts(const QString& text, long long& total)
{
    QHash<QString, int> counts;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty()) {
            ++counts[word.toCaseFolded()];
            ++total;
            word.clear();
        }
    };
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Unit separator, byte-order mark and soft hyphen are skipped without ending the word, so
        // a soft hyphen inside a word leaves one word.
        if (u == 31 || u == 0xFEFF || u == 0xAD)
            continue;
        if (u < 32 || c.isSpace())
            flush();
        else
            word += c;
    }
    flush();
    return counts;
}

} // namespace

WordAgreement compareWords(const QString& ours, const QString& reference)
{
    WordAgreement a;
    const QHash<QString, int> o = wordCounts(ours, a.ours);
    const QHash<QString, int> r = wordCounts(reference, a.reference);
    for (auto it = r.begin(); it != r.end(); ++it)
        a.shared += std::min(it.value(), o.value(it.key()));
    return a;
}

} // namespace lexomira::test
