/*
 * Finds every occurrence of a phrase, given as word numbers, by scanning a count's whole word
 * sequence, and keeps only each start position. The positions are then ordered by the document's
 * place in the list and by position within it. Context lines are built only in line(), joining
 * vocabulary words back into text. ofRow and ofText both go through the private constructor, where
 * an empty word list gives an empty concordance.
 */
#include "counting/Concordance.h"

#include "counting/DocumentSpans.h"
#include "counting/TextSplitter.h"
#include "counting/Vocabulary.h"
#include "counting/WordSequence.h"

#include <algorithm>

namespace lexomira {

Concordance::Concordance(const PhraseTable& table, std::vector<std::uint32_t> words)
    : m_tokens(table.tokens())
    , m_vocabulary(table.vocabulary())
    , m_documents(table.documents())
    , m_words(std::move(words))
{
    if (m_words.empty() || !m_tokens || !m_documents)
        return;
    const std::uint32_t* text = m_tokens->data();
    const std::size_t n = m_tokens->size();
    const std::size_t length = m_words.size();
    const std::uint32_t first = m_words[0];
    // Every start that leaves room for the whole phrase is tested; for example, with 10 tokens and
    // a 3-word phrase, starts 0 to 7.
    for (std::size_t i = 0; i + length <= n; ++i) {
        if (text[i] == first && std::equal(m_words.begin() + 1, m_words.end(), text + i + 1))
            m_places.push_back(std::uint32_t(i));
    }
    // Documents lie in the sequence in the order they were read; lines follow the document list.
    std::vector<std::uint64_t> keyed;
    keyed.reserve(m_places.size());
    std::size_t document = 0;
    for (const std::uint32_t place : m_places) {
        // Places rise and document starts rise, so one index that only moves forward finds each
        // place's document, and the loop stays linear.
        while (document + 1 < m_documents->size() && m_documents->start(document + 1) <= place)
            ++document;
        // The list index goes in the high 32 bits and the place in the low 32, so one sort orders
        // by list position, then by text position; list index 2 at place 5 gives 2 << 32 | 5.
        keyed.push_back(std::uint64_t(m_documents->listIndex(document)) << 32 | place);
    }
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        m_places[i] = std::uint32_t(keyed[i]);
        // A document is counted each time the high half differs from the previous key's, so equal
        // list indexes count once.
        m_documentCount += i == 0 || keyed[i] >> 32 != keyed[i - 1] >> 32;
    }
}

Concordance Concordance::ofRow(const PhraseTable& table, std::size_t row)
{
    const PhraseRow& r = table.row(row);
    const std::uint32_t* first = table.tokens()->data() + r.position;
    return Concordance(table, std::vector<std::uint32_t>(first, first + r.words));
}

Concordance Concordance::ofText(const PhraseTable& table, const QString& phrase)
{
    std::vector<std::uint32_t> words;
    int paragraphs = 0;
    bool unknown = false;
    forEachWord(
        phrase,
        [&](QStringView word) {
            const QString lower = word.toString().toLower();
            const std::uint32_t number = table.vocabulary()->numberOf(
                { reinterpret_cast<const char16_t*>(lower.utf16()), std::size_t(lower.size()) });
            // Number 0 means the word is not in the vocabulary; 0 is also the paragraph end in the
            // sequence, so it could never be matched as a word.
            unknown = unknown || number == 0;
            words.push_back(number);
        },
        [&] { ++paragraphs; });
    // Clearing the words makes the constructor return at once, giving no occurrences.
    if (unknown || paragraphs > 1)
        words.clear();
    return Concordance(table, std::move(words));
}

QString Concordance::join(std::size_t from, std::size_t to) const
{
    return joinWords(std::span<const std::uint32_t>(m_tokens->data() + from, to - from));
}

QString Concordance::joinWords(std::span<const std::uint32_t> words) const
{
    QString text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        const std::u16string_view word = m_vocabulary->word(words[i]);
        text.append(QStringView(word.data(), qsizetype(word.size())));
    }
    return text;
}

ConcordanceLine Concordance::line(std::size_t index) const
{
    const std::size_t place = m_places[index];
    const std::size_t end = place + m_words.size();
    // Paragraph ends (0) bound the context; every document's words end with one.
    std::size_t from = place;
    // The context widens left by up to contextWords words and stops at the sequence start or a
    // paragraph end. For example, place 3 with a 0 at index 1 gives from = 2.
    while (from > 0 && place - from < std::size_t(contextWords) && (*m_tokens)[from - 1] != 0)
        --from;
    std::size_t to = end;
    // On the right, the same stop applies, and the paragraph-end 0 itself is never included.
    while (to < m_tokens->size() && to - end < std::size_t(contextWords) && (*m_tokens)[to] != 0)
        ++to;
    return { m_documents->path(m_documents->documentAt(std::uint32_t(place))), join(from, place),
        join(place, end), join(end, to) };
}

QString Concordance::phrase() const
{
    // A default-constructed concordance has no vocabulary, so an empty string is returned for it.
    return m_vocabulary ? joinWords(m_words) : QString();
}

} // namespace lexomira
