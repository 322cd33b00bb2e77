// The filter of the results list: which phrases hold a typed text, ignoring case. A phrase is its words
// joined by single spaces and no word holds a space, so the text is cut at its spaces and matched word by
// word: its first piece must end a word, its last piece start the word after the inner pieces, and each
// inner piece be a whole word. The words are marked once per text; a row is then tested on its word
// numbers alone, without making its phrase's text.
#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace lexomira {

class Vocabulary;

class PhraseFilter {
public:
    PhraseFilter() = default;
    PhraseFilter(const QString& text, const Vocabulary& vocabulary);

    // No text: every phrase matches.
    bool isEmpty() const { return m_pieces == 0; }
    // Whether the phrase of these word numbers holds the text.
    bool matches(std::span<const std::uint32_t> words) const
    {
        if (m_pieces == 0)
            return true;
        if (m_pieces == 1) {
            for (const std::uint32_t word : words) {
                if (m_marks[word] & Holds)
                    return true;
            }
            return false;
        }
        if (words.size() < m_pieces)
            return false;
        for (std::size_t first = 0; first + m_pieces <= words.size(); ++first) {
            if ((m_marks[words[first]] & EndsWithFirst)
                && (m_marks[words[first + m_pieces - 1]] & StartsWithLast)
                && std::equal(m_inner.begin(), m_inner.end(), words.begin() + std::ptrdiff_t(first) + 1))
                return true;
        }
        return false;
    }

private:
    enum Mark : std::uint8_t { Holds = 1, EndsWithFirst = 2, StartsWithLast = 4 };

    std::size_t m_pieces = 0;
    std::vector<std::uint8_t> m_marks; // by word number; number 0 (a paragraph end) is never marked
    std::vector<std::uint32_t> m_inner; // the word number of each inner piece (0 for none)
};

} // namespace lexomira
