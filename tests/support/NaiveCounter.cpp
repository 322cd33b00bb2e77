#include "NaiveCounter.h"

#include "counting/TextSplitter.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <string>

namespace lexomira::test {

std::vector<NaiveRow> naiveCount(const std::vector<QString>& documents, const std::vector<int>& lengths,
                                 std::uint32_t minimumFrequency)
{
    std::map<std::u16string, std::uint32_t> tally;
    for (const QString& document : documents) {
        const QString text = NormalizeDocumentString(document);
        if (text.isEmpty())
            continue;
        for (QString paragraph : text.split(u'\r')) {
            while (paragraph.startsWith(u' '))
                paragraph.remove(0, 1);
            while (paragraph.endsWith(u' '))
                paragraph.chop(1);
            if (paragraph.isEmpty())
                continue;
            const QStringList words = paragraph.split(u' ');
            for (const int n : lengths) {
                for (qsizetype w = 0; w + n <= words.size(); ++w) {
                    const QString phrase = words.mid(w, n).join(u' ').toLower();
                    ++tally[phrase.toStdU16String()];
                }
            }
        }
    }
    std::vector<NaiveRow> rows;
    for (const auto& [phrase, count] : tally) {
        if (count >= minimumFrequency) {
            const QString text = QString::fromStdU16String(phrase);
            rows.push_back({text, int(text.count(u' ')) + 1, count});
        }
    }
    // std::u16string compares code units; map order is already phrase order, so a stable sort by
    // frequency keeps it within each frequency.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const NaiveRow& a, const NaiveRow& b) { return a.frequency < b.frequency; });
    return rows;
}

}  // namespace lexomira::test
