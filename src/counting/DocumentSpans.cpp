/*
 * Records each counted document's first word position, path and list index in three parallel
 * arrays, and finds which document holds a position by binary search over the starts. RangeCounter
 * copies those starts and adds a table of buckets, so each later look-up searches only a few
 * starts. Documents must be added in ascending start order.
 */
#include "counting/DocumentSpans.h"

#include <algorithm>

namespace lexomira {

void DocumentSpans::add(std::uint32_t start, QString path, std::size_t listIndex)
{
    m_starts.push_back(start);
    m_paths.push_back(std::move(path));
    m_listIndex.push_back(listIndex);
}

std::size_t DocumentSpans::documentAt(std::uint32_t position) const
{
    // Example: with starts {0, 10, 25}, position 12 lands before 25 and gives document 1; a
    // position before every start gives 0.
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    return after == m_starts.begin() ? 0 : std::size_t(after - m_starts.begin()) - 1;
}

RangeCounter::RangeCounter(const DocumentSpans& documents)
    : m_marks(documents.size(), 0)
{
    for (std::size_t d = 0; d < documents.size(); ++d)
        m_starts.push_back(documents.start(d));
    const std::uint32_t lastStart = m_starts.empty() ? 0 : m_starts.back();
    // The sentinel lets m_starts[document + 1] bound the last document too.
    m_starts.push_back(UINT32_MAX);
    // About two stretches per document.
    while (m_shift < 31 && (std::uint64_t(lastStart) >> m_shift) > 2 * documents.size())
        ++m_shift;
    // For example, a last start of 1000 over 4 documents stops at shift 7 (1000 >> 7 = 7, which is
    // not above 8), giving 9 buckets. The extra bucket lets documentAt always read bucket + 1.
    const std::size_t buckets = std::size_t(lastStart >> m_shift) + 2;
    m_firstInBucket.resize(buckets);
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::uint64_t place = std::uint64_t(b) << m_shift;
        m_firstInBucket[b] = place >= UINT32_MAX
            ? std::uint32_t(documents.size() ? documents.size() - 1 : 0)
            : std::uint32_t(documents.size() ? documents.documentAt(std::uint32_t(place)) : 0);
    }
}

void RangeCounter::restartMarks()
{
    std::fill(m_marks.begin(), m_marks.end(), 0);
    // Runs when the generation wraps to 0, so that stale marks never match a new generation.
    m_generation = 1;
}

} // namespace lexomira
