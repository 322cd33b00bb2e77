/*
 * Plain reference versions of the word-level counting rules for tests to compare against.
 * naiveParagraphs turns documents into lower-cased word lists per paragraph, optionally with edge
 * punctuation stripped. naiveCountWords rebuilds documents from those words and hands them to
 * naiveCount. naiveLongestOnly drops phrases covered by a longer one of equal frequency.
 * naiveSharedPassages finds runs of words that occur in at least two documents and cannot be
 * extended on either side.
 */
#include "NaiveReferences.h"

#include <QChar>

#include <algorithm>
#include <map>
#include <set>

namespace lexomira::test {

// QChar::isPunct is true for the categories Pc, Pd, Ps, Pe, Pi, Pf and Po.
QString naiveTrimPunctuation(const QString& word)
{
    // Working on code points means a punctuation character outside the Basic Multilingual Plane is
    // tested whole, not as two surrogate halves.
    QList<uint> codePoints = word.toUcs4();
    while (!codePoints.isEmpty() && QChar::isPunct(char32_t(codePoints.front())))
        codePoints.removeFirst();
    while (!codePoints.isEmpty() && QChar::isPunct(char32_t(codePoints.back())))
        codePoints.removeLast();
    // The code point list holds 32-bit values, so its data can be read back as char32_t for the
    // conversion.
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), codePoints.size());
}

// Gives one entry per document even when it has no words, so indexes still match `documents`.
// Paragraphs that end up with no words are left out.
std::vector<std::vector<QStringList>> naiveParagraphs(
    const std::vector<QString>& documents, bool trimPunctuation)
{
    std::vector<std::vector<QStringList>> all;
    for (const QString& document : documents) {
        std::vector<QStringList> paragraphs;
        for (const QString& paragraph : normalizeDocumentString(document).split(u'\r')) {
            QStringList words;
            // SkipEmptyParts guards against empty pieces, such as an empty paragraph splitting to
            // one empty string.
            for (QString word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
                if (trimPunctuation)
                    word = naiveTrimPunctuation(word);
                // A word made only of punctuation trims to nothing and is dropped, so its
                // neighbours become adjacent.
                if (!word.isEmpty())
                    words.push_back(word.toLower());
            }
            if (!words.isEmpty())
                paragraphs.push_back(words);
        }
        all.push_back(paragraphs);
    }
    return all;
}

std::vector<NaiveRow> naiveCountWords(const std::vector<QString>& documents, const std::vector<int>& lengths,
    std::uint32_t minimumFrequency, bool trimPunctuation)
{
    // Each paragraph becomes a document line of its own words joined by spaces: naiveCount's rules
    // then see exactly these words.
    std::vector<QString> rewritten;
    for (const auto& paragraphs : naiveParagraphs(documents, trimPunctuation)) {
        QStringList lines;
        for (const QStringList& words : paragraphs)
            lines.push_back(words.join(u' '));
        rewritten.push_back(lines.join(u'\r'));
    }
    // Counted without range, with naiveCount's own default range arguments.
    return naiveCount(rewritten, lengths, minimumFrequency);
}

// A row is dropped when some longer row with the same frequency contains it as whole words.
std::vector<NaiveRow> naiveLongestOnly(const std::vector<NaiveRow>& rows)
{
    std::vector<NaiveRow> kept;
    for (const NaiveRow& p : rows) {
        // Padding both sides with spaces makes the match whole-word. " an " is not found in " can
        // do ", but " do " is found in " can do ".
        const QString inner = u' ' + p.phrase + u' ';
        const bool held = std::any_of(rows.begin(), rows.end(), [&](const NaiveRow& q) {
            return q.words > p.words && q.frequency == p.frequency
                && (u' ' + q.phrase + u' ').contains(inner);
        });
        if (!held)
            kept.push_back(p);
    }
    return kept;
}

// Every run of at least minimumWords words within one paragraph is collected with its document and
// its neighbouring words.
std::vector<NaiveRow> naiveSharedPassages(const std::vector<QString>& documents, int minimumWords)
{
    struct Occurrence {
        std::size_t document;
        QString before; // empty at a paragraph's start
        QString after; // empty at a paragraph's end
    };
    std::map<std::u16string, std::vector<Occurrence>> runs;
    const auto paragraphsOfDocuments = naiveParagraphs(documents);
    for (std::size_t d = 0; d < paragraphsOfDocuments.size(); ++d) {
        for (const QStringList& words : paragraphsOfDocuments[d]) {
            for (qsizetype from = 0; from < words.size(); ++from) {
                // All longer runs from the same start are taken too, so a paragraph of w words
                // gives every run of length minimumWords to w.
                for (qsizetype to = from + minimumWords; to <= words.size(); ++to) {
                    const QString run = words.mid(from, to - from).join(u' ');
                    // An empty neighbour marks a paragraph edge, where the run cannot grow on that
                    // side.
                    runs[run.toStdU16String()].push_back({ d, from > 0 ? words[from - 1] : QString(),
                        to < words.size() ? words[to] : QString() });
                }
            }
        }
    }
    std::vector<NaiveRow> rows;
    for (const auto& [run, occurrences] : runs) {
        std::set<std::size_t> inDocuments;
        std::set<QString> before, after;
        for (const Occurrence& o : occurrences) {
            inDocuments.insert(o.document);
            before.insert(o.before);
            after.insert(o.after);
        }
        const auto extendsEveryOccurrence
            = [](const std::set<QString>& words) { return words.size() == 1 && !words.begin()->isEmpty(); };
        // A run found in only one document is not shared, however often it occurs there.
        if (inDocuments.size() < 2 || extendsEveryOccurrence(before) || extendsEveryOccurrence(after))
            continue;
        const QString text = QString::fromStdU16String(run);
        // Frequency counts every occurrence, including repeats within one document, while range
        // counts distinct documents.
        rows.push_back({ text, int(text.count(u' ')) + 1, std::uint32_t(occurrences.size()),
            std::uint32_t(inDocuments.size()) });
    }
    // The map's order is UTF-16 order; a stable sort keeps it among equal lengths and frequencies.
    std::stable_sort(rows.begin(), rows.end(), [](const NaiveRow& a, const NaiveRow& b) {
        // Longest passages first, then the most frequent among equal lengths.
        return a.words != b.words ? a.words > b.words : a.frequency > b.frequency;
    });
    return rows;
}

} // namespace lexomira::test
