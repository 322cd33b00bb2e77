// The rows of one count: phrases met often enough, least frequent first, then in UTF-16 order of the
// phrase. Rows are kept compact (a place in the word sequence, a word count, a frequency) and their
// text is made when asked for, so a million rows cost little.
#pragma once

#include "counting/RowArray.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lexomira {

class DocumentSpans;
class Vocabulary;
class WordSequence;

struct PhraseRow {
    std::uint32_t position = 0; // first word of one occurrence in the word sequence
    std::uint32_t frequency = 0; // occurrences over all documents
    std::uint32_t words = 0; // number of words of the phrase (a shared passage may pass 65,535)
};

class PhraseTable {
public:
    PhraseTable();
    PhraseTable(std::shared_ptr<const WordSequence> tokens, std::shared_ptr<const Vocabulary> vocabulary,
        RowArray<PhraseRow> rows);

    std::size_t size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.empty(); }
    const PhraseRow& row(std::size_t index) const { return m_rows[index]; }

    // The phrase in lower case, words joined by single spaces, without the list's leading space.
    QString phrase(std::size_t index) const;
    // The same, appended to out as UTF-8.
    void appendPhraseUtf8(std::size_t index, std::string& out) const;
    // Copies phrase(index) as UTF-16 to out, which has room for phraseLength(index) units; returns the
    // end of what was written.
    char16_t* copyPhrase(std::size_t index, char16_t* out) const;
    // Asks the processor for what reading row index's phrase will touch, in two stages to be called a
    // few rows apart: its word numbers first, then (once those are at hand) the words' UTF-8 entries.
    // For loops over many rows, where each row's words lie far from the last row's.
    void prefetchWordNumbers(std::size_t index) const;
    // All the stages for a loop writing the rows' UTF-8 in order, called at row index: word numbers far
    // ahead, then the words' offsets into the UTF-8 text, then the text itself a few rows ahead. Rows
    // kept in a file (a count that ran within a memory limit) leave memory behind such a loop.
    void prefetchUtf8Ahead(std::size_t index) const;
    // Length of phrase(index) in UTF-16 code units.
    std::size_t phraseLength(std::size_t index) const;

    // Whether row a's phrase sorts before row b's, in the list's phrase order (UTF-16 code units).
    bool phraseLess(std::size_t a, std::size_t b) const;
    // The word numbers of the first three words of row index's phrase (0 past its end). Where two rows'
    // prefixes differ, their order is the phrase order, unless one of these words holds a character
    // below the space: then false, and only phraseLess orders the row.
    bool phrasePrefix(std::size_t index, std::array<std::uint32_t, 3>& prefix) const;
    // The rows at `indices`, in that order, sharing this table's words: the rows a sorted or filtered
    // list shows.
    PhraseTable selectRows(const std::vector<std::uint32_t>& indices) const;

    void removeRow(std::size_t index);
    void clear();

    // The number of documents each row's phrase occurs in, when the count was asked for it.
    bool hasRanges() const { return m_hasRanges; }
    std::uint32_t range(std::size_t index) const { return m_ranges[index]; }
    // One range per row.
    void setRanges(RowArray<std::uint32_t> ranges);
    // Keeps, in order, only the rows whose phrase occurs in at least `minimum` documents (needs ranges).
    void keepRowsWithRange(std::uint32_t minimum);

    // Whether the rows are kept in a file rather than in memory.
    bool rowsInFile() const { return m_rows.isMapped(); }

    // What the rows were counted from: the word sequence, its words and where each document lies in it.
    const std::shared_ptr<const WordSequence>& tokens() const { return m_tokens; }
    const std::shared_ptr<const Vocabulary>& vocabulary() const { return m_vocabulary; }
    const std::shared_ptr<const DocumentSpans>& documents() const { return m_documents; }
    void setDocuments(std::shared_ptr<const DocumentSpans> documents) { m_documents = std::move(documents); }

private:
    void prefetchUtf8Offsets(std::size_t index) const;
    void prefetchUtf8Words(std::size_t index) const;

    std::shared_ptr<const WordSequence> m_tokens;
    std::shared_ptr<const Vocabulary> m_vocabulary;
    RowArray<PhraseRow> m_rows;
    RowArray<std::uint32_t> m_ranges;
    bool m_hasRanges = false;
    std::shared_ptr<const DocumentSpans> m_documents;
};

// Whether phrase a sorts before phrase b when both are joined with single spaces.
bool phraseLess(std::span<const std::uint32_t> tokens, const Vocabulary& vocabulary, const PhraseRow& a,
    const PhraseRow& b);

} // namespace lexomira
