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
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    return after == m_starts.begin() ? 0 : std::size_t(after - m_starts.begin()) - 1;
}

RangeCounter::RangeCounter(const DocumentSpans& documents)
    : m_documents(documents)
    , m_marks(documents.size(), 0)
{
}

void RangeCounter::restartMarks()
{
    std::fill(m_marks.begin(), m_marks.end(), 0);
    m_generation = 1;
}

} // namespace lexomira
