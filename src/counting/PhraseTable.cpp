/*
 * Gives each counted phrase row its text, its order and its place in a shared table. A row names a
 * start position in the word-number sequence and a word count, and its text is rebuilt by looking
 * up each word in the vocabulary and joining the words with single spaces. The sequence and
 * vocabulary are held by shared pointer, so selectRows builds a new table over the same data that
 * holds only the chosen rows and carries the documents and range counts along. When range counts
 * are set, removeRow, selectRows and keepRowsWithRange keep them index for index with the rows.
 */
#include "counting/PhraseTable.h"

#include "counting/Vocabulary.h"
#include "counting/WordSequence.h"

#include <algorithm>

namespace lexomira {

PhraseTable::PhraseTable()
    : m_tokens(std::make_shared<const WordSequence>())
    , m_vocabulary(std::make_shared<const Vocabulary>())
{
}

PhraseTable::PhraseTable(std::shared_ptr<const WordSequence> tokens,
    std::shared_ptr<const Vocabulary> vocabulary, RowArray<PhraseRow> rows)
    : m_tokens(std::move(tokens))
    , m_vocabulary(std::move(vocabulary))
    , m_rows(std::move(rows))
{
}

// The reserve uses phraseLength, which reads the same words once more. For example, the words "ab"
// and "c" give "ab c", of length 2 + 1 + 1 = 4.
QString PhraseTable::phrase(std::size_t index) const
{
    const PhraseRow& r = m_rows[index];
    QString out;
    out.reserve(qsizetype(phraseLength(index)));
    for (std::uint32_t k = 0; k < r.words; ++k) {
        if (k > 0)
            out.append(u' ');
        const std::u16string_view w = m_vocabulary->word((*m_tokens)[r.position + k]);
        out.append(QStringView(w.data(), qsizetype(w.size())));
    }
    return out;
}

void PhraseTable::appendPhraseUtf8(std::size_t index, std::string& out) const
{
    const PhraseRow& r = m_rows[index];
    for (std::uint32_t k = 0; k < r.words; ++k) {
        if (k > 0)
            out.push_back(' ');
        out.append(m_vocabulary->utf8((*m_tokens)[r.position + k]));
    }
}

// The caller's buffer must have room for phraseLength(index) units; the returned pointer is one
// past the last unit written.
char16_t* PhraseTable::copyPhrase(std::size_t index, char16_t* out) const
{
    const PhraseRow& r = m_rows[index];
    for (std::uint32_t k = 0; k < r.words; ++k) {
        if (k > 0)
            *out++ = u' ';
        const std::u16string_view w = m_vocabulary->word((*m_tokens)[r.position + k]);
        out = std::copy(w.begin(), w.end(), out);
    }
    return out;
}

// Indices past the last row are ignored, so callers may prefetch ahead without checking the end.
void PhraseTable::prefetchWordNumbers(std::size_t index) const
{
    if (index < m_rows.size())
        __builtin_prefetch(m_tokens->data() + m_rows[index].position);
}

void PhraseTable::prefetchUtf8Words(std::size_t index) const
{
    if (index >= m_rows.size())
        return;
    const PhraseRow& r = m_rows[index];
    for (std::uint32_t k = 0; k < r.words; ++k)
        m_vocabulary->prefetchUtf8((*m_tokens)[r.position + k]);
}

void PhraseTable::prefetchUtf8Offsets(std::size_t index) const
{
    if (index >= m_rows.size())
        return;
    const PhraseRow& r = m_rows[index];
    for (std::uint32_t k = 0; k < r.words; ++k)
        m_vocabulary->prefetchUtf8Offset((*m_tokens)[r.position + k]);
}

// The distances are staggered so that each stage's input was requested earlier: word numbers 24
// rows ahead, then the offsets they lead to 12 ahead, then the UTF-8 bytes 6 ahead. Every 65536
// rows, everything before index − 32768 is passed to doneBefore; at index 131072, for example,
// that is the rows before 98304.
void PhraseTable::prefetchUtf8Ahead(std::size_t index) const
{
    prefetchWordNumbers(index + 24);
    prefetchUtf8Offsets(index + 12);
    prefetchUtf8Words(index + 6);
    constexpr std::size_t releaseEvery = std::size_t(1) << 16;
    if (index % releaseEvery == 0 && index > 0) {
        m_rows.doneBefore(index - releaseEvery / 2);
        m_ranges.doneBefore(index - releaseEvery / 2);
    }
}

bool PhraseTable::phraseLess(std::size_t a, std::size_t b) const
{
    return lexomira::phraseLess(m_tokens->span(), *m_vocabulary, m_rows[a], m_rows[b]);
}

bool PhraseTable::phrasePrefix(std::size_t index, std::array<std::uint32_t, 3>& prefix) const
{
    // Words are numbered in word order, and a phrase that ends sorts before its longer ones (0 is no word).
    const PhraseRow& r = m_rows[index];
    // exact turns false when any of the three words holds a character below the space, where
    // comparing word numbers may not give the joined-text order that phraseLess decides.
    bool exact = true;
    for (std::uint16_t k = 0; k < 3; ++k) {
        prefix[k] = k < r.words ? (*m_tokens)[r.position + k] : 0;
        if (prefix[k] != 0 && m_vocabulary->hasInnerControl(prefix[k]))
            exact = false;
    }
    return exact;
}

// The new rows follow the order of indices, and an index listed twice copies its row twice.
PhraseTable PhraseTable::selectRows(const std::vector<std::uint32_t>& indices) const
{
    std::vector<PhraseRow> rows;
    rows.reserve(indices.size());
    for (const std::uint32_t index : indices)
        rows.push_back(m_rows[index]);
    PhraseTable selected(m_tokens, m_vocabulary, std::move(rows));
    selected.setDocuments(m_documents);
    if (m_hasRanges) {
        std::vector<std::uint32_t> ranges;
        ranges.reserve(indices.size());
        for (const std::uint32_t index : indices)
            ranges.push_back(m_ranges[index]);
        selected.setRanges(std::move(ranges));
    }
    return selected;
}

// Counts UTF-16 code units: each word's length plus one space between each pair of words; a row of
// zero words gives 0.
std::size_t PhraseTable::phraseLength(std::size_t index) const
{
    const PhraseRow& r = m_rows[index];
    std::size_t length = r.words > 0 ? r.words - 1 : 0;
    for (std::uint32_t k = 0; k < r.words; ++k)
        length += m_vocabulary->word((*m_tokens)[r.position + k]).size();
    return length;
}

void PhraseTable::removeRow(std::size_t index)
{
    m_rows.erase(index);
    if (m_hasRanges)
        m_ranges.erase(index);
}

void PhraseTable::clear()
{
    m_rows.clear();
    m_ranges.clear();
}

void PhraseTable::setRanges(RowArray<std::uint32_t> ranges)
{
    m_ranges = std::move(ranges);
    m_hasRanges = true;
}

// With no range counts set, the scan finds nothing and the table is left as it is.
void PhraseTable::keepRowsWithRange(std::uint32_t minimum)
{
    // Rows kept in a file stay there when every row is kept.
    const auto dropped = std::find_if(
        m_ranges.begin(), m_ranges.end(), [&](std::uint32_t range) { return range < minimum; });
    if (dropped == m_ranges.end())
        return;
    std::vector<PhraseRow> rows = m_rows.takeItems();
    std::vector<std::uint32_t> ranges = m_ranges.takeItems();
    std::size_t kept = 0;
    // Compacts in place and keeps the order of the rows: with ranges {3, 1, 5} and minimum 2, rows
    // 0 and 2 stay as rows 0 and 1.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (ranges[i] >= minimum) {
            rows[kept] = rows[i];
            ranges[kept++] = ranges[i];
        }
    }
    rows.resize(kept);
    ranges.resize(kept);
    m_rows = std::move(rows);
    m_ranges = std::move(ranges);
}

bool phraseLess(std::span<const std::uint32_t> tokens, const Vocabulary& vocabulary, const PhraseRow& a,
    const PhraseRow& b)
{
    const std::uint32_t common = std::min(a.words, b.words);
    for (std::uint32_t k = 0; k < common; ++k) {
        const std::uint32_t ta = tokens[a.position + k];
        const std::uint32_t tb = tokens[b.position + k];
        if (ta == tb)
            continue;
        // Word order and joined-phrase order differ only where one word continues another with a
        // character below the space: "ab" + "\x0b..." sorts before "ab x" once joined, "ab" alone after.
        if (!vocabulary.hasInnerControl(ta) && !vocabulary.hasInnerControl(tb))
            return ta < tb;
        const std::u16string_view wa = vocabulary.word(ta);
        const std::u16string_view wb = vocabulary.word(tb);
        const std::size_t shorter = std::min(wa.size(), wb.size());
        if (wa.substr(0, shorter) != wb.substr(0, shorter))
            return ta < tb; // numbered in word order
        // One word is the start of the other: after the shorter word its phrase goes on with a space or
        // ends. Words may hold characters below the space, so the joined texts decide.
        if (wa.size() < wb.size())
            return k + 1 == a.words || u' ' < wb[wa.size()];
        // Mirror case, where b's word is the shorter one: a sorts first only when b goes on with a
        // space and that space sorts after a's next character.
        return !(k + 1 == b.words || u' ' < wa[wb.size()]);
    }
    // When all the shared words are equal, the shorter phrase sorts first, as its joined text is a
    // prefix of the other.
    return a.words < b.words;
}

} // namespace lexomira
