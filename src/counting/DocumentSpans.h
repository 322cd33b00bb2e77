// Where each counted document lies in the word sequence, and the number of distinct documents (the
// range) among the places of a phrase. Each document's words are one block that ends with a paragraph
// end, so no phrase reaches from one document into the next.
#pragma once

#include <QString>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace lexomira {

class DocumentSpans {
public:
    // The document's words start at `start`, after those of every document added before; listIndex is
    // its place in the list of documents counted (documents are added in the order they are read).
    void add(std::uint32_t start, QString path, std::size_t listIndex);

    std::size_t size() const { return m_starts.size(); }
    // The document holding the word at position (documents in the order they were added).
    std::size_t documentAt(std::uint32_t position) const;
    std::uint32_t start(std::size_t document) const { return m_starts[document]; }
    const QString& path(std::size_t document) const { return m_paths[document]; }
    std::size_t listIndex(std::size_t document) const { return m_listIndex[document]; }

private:
    std::vector<std::uint32_t> m_starts;
    std::vector<QString> m_paths;
    std::vector<std::size_t> m_listIndex;
};

// Counts distinct documents among places, reusing one mark per document between calls. A small table
// of the documents that begin in each stretch of places finds a place's document in a step or two, so
// that places in any order (as a suffix array gives them) cost little more than places in order.
class RangeCounter {
public:
    explicit RangeCounter(const DocumentSpans& documents);

    // The number of documents holding at least one of the places, in any order; places in ascending
    // order cost one comparison each.
    template <typename Place> std::uint32_t distinctDocuments(std::span<const Place> places)
    {
        if (++m_generation == 0)
            restartMarks();
        std::uint32_t distinct = 0;
        std::uint32_t low = 1, high = 0; // the bounds of the last document seen; none yet
        for (const Place place : places) {
            const auto p = std::uint32_t(place);
            if (p >= low && p < high)
                continue;
            const std::size_t document = documentAt(p);
            low = m_starts[document];
            high = m_starts[document + 1];
            if (m_marks[document] != m_generation) {
                m_marks[document] = m_generation;
                ++distinct;
            }
        }
        return distinct;
    }

private:
    void restartMarks();
    std::size_t documentAt(std::uint32_t position) const
    {
        const std::size_t bucket = std::min<std::size_t>(position >> m_shift, m_firstInBucket.size() - 2);
        const std::uint32_t* first = m_starts.data() + m_firstInBucket[bucket];
        const std::uint32_t* last = m_starts.data() + m_firstInBucket[bucket + 1] + 1;
        return std::size_t(std::upper_bound(first, last, position) - m_starts.data()) - 1;
    }

    std::vector<std::uint32_t> m_starts; // each document's start, then UINT32_MAX
    std::vector<std::uint32_t> m_firstInBucket; // the document holding place bucket << m_shift
    unsigned m_shift = 0;
    std::vector<std::uint32_t> m_marks;
    std::uint32_t m_generation = 0;
};

} // namespace lexomira
