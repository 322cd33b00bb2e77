// Cells that span rows, as HTML and OpenDocument tables write them: Word's text keeps an empty,
// merged cell where such a cell reaches into a later row, so the readers track which spans cover
// the current row.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lexomira::documents {

// A cell spanning rows: the rows below it covers, from its column over its width.
struct VerticalSpan {
    std::size_t column;
    std::uint32_t rowsLeft; // rows after the current one still covered
    std::uint32_t width;
    bool active; // covers the current row
};

// At the start of a row: the spans that reach into it cover their columns here; those that ended are dropped.
inline void enterNextRow(std::vector<VerticalSpan>& spans)
{
    for (VerticalSpan& span : spans) {
        span.active = span.rowsLeft > 0;
        if (span.active)
            --span.rowsLeft;
    }
    spans.erase(
        std::remove_if(spans.begin(), spans.end(), [](const VerticalSpan& span) { return !span.active; }),
        spans.end());
}

} // namespace lexomira::documents
