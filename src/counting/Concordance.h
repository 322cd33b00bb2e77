// Every occurrence of one phrase in the word sequence of a count, with the words around it (keyword in
// context). Lines are made when asked for, so a phrase met 100,000 times costs four bytes a line.
#pragma once

#include "counting/PhraseTable.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace lexomira {

class DocumentSpans;
class Vocabulary;
class WordSequence;

struct ConcordanceLine {
    QString document; // the document's path as it was listed
    QString left; // up to contextWords words before the phrase, within its paragraph
    QString phrase; // the phrase as the document has it (lower case, words joined by single spaces)
    QString right; // up to contextWords words after the phrase, within its paragraph
    bool operator==(const ConcordanceLine&) const = default;
};

class Concordance {
public:
    static constexpr int contextWords = 8;

    Concordance() = default;
    // The occurrences of the phrase of a row of table.
    static Concordance ofRow(const PhraseTable& table, std::size_t row);
    // The occurrences of a typed phrase, split into words and lower-cased like the documents' text;
    // none when a word of it was never met or it reaches over a paragraph end.
    static Concordance ofText(const PhraseTable& table, const QString& phrase);

    std::size_t size() const { return m_places.size(); }
    bool isEmpty() const { return m_places.empty(); }
    // The documents holding an occurrence (a document listed twice counts twice).
    std::size_t documentCount() const { return m_documentCount; }
    // The occurrences in document-list order, and within a document in text order.
    ConcordanceLine line(std::size_t index) const;
    QString phrase() const;

private:
    Concordance(const PhraseTable& table, std::vector<std::uint32_t> words);
    QString join(std::size_t from, std::size_t to) const;
    QString joinWords(std::span<const std::uint32_t> words) const;

    std::shared_ptr<const WordSequence> m_tokens;
    std::shared_ptr<const Vocabulary> m_vocabulary;
    std::shared_ptr<const DocumentSpans> m_documents;
    std::vector<std::uint32_t> m_words;
    std::vector<std::uint32_t> m_places;
    std::size_t m_documentCount = 0;
};

} // namespace lexomira
