/*
 * Turns a reader's table events into Word's marks, keeping one entry per open table on a stack
 * (its next column, the covered cells still under the last cell's column span, and the spans
 * reaching down from earlier rows) and a stack of where each open cell's text began. beginRow ages
 * the spans, beginCell records new ones and moves the column, and coveredCell and mergedCells emit
 * merged cells for them. endCell compares the text against m_lastMarkEnd to pick how many marks to
 * append, and every mark goes through the reader's callback.
 */
#include "documents/text/WordStory.h"

#include "documents/text/WordTextMarks.h"

#include <algorithm>

namespace lexomira::documents {

WordStory::WordStory(const WordTextBuilder& text, AppendMark append)
    : m_text(text)
    , m_append(std::move(append))
{
}

void WordStory::endTable()
{
    if (!m_tables.empty())
        m_tables.pop_back();
}

// At the start of a row the spans that reach into it cover their columns; those that ended are dropped.
void WordStory::beginRow()
{
    if (m_tables.empty())
        return;
    Table& table = m_tables.back();
    table.column = 0;
    table.coveredInSpan = 0;
    // A span starts inactive in its own row with rowsLeft = rows - 1. For rows 3: the next row
    // makes it active with 1 left, the row after active with 0 left, and the third row drops it.
    for (VerticalSpan& span : table.spans) {
        span.active = span.rowsLeft > 0;
        if (span.active)
            --span.rowsLeft;
    }
    std::erase_if(table.spans, [](const VerticalSpan& span) { return !span.active; });
}

void WordStory::beginCell(std::uint32_t columns, std::uint32_t rows, std::uint32_t repeat)
{
    if (!m_tables.empty()) {
        Table& table = m_tables.back();
        // A new span at a column replaces an older one there; once kMaxTrackedSpans are held,
        // further spans are not tracked and their later rows get no merged cells.
        if (rows > 1 && table.spans.size() < kMaxTrackedSpans) {
            std::erase_if(
                table.spans, [&table](const VerticalSpan& span) { return span.column == table.column; });
            table.spans.push_back({ table.column, rows - 1, columns, false });
        }
        // A repeat of 0 counts as 1, and the product is taken in size_t so it does not wrap in 32
        // bits.
        table.column += std::size_t { columns } * std::max<std::uint32_t>(repeat, 1);
        table.coveredInSpan = columns - 1;
    }
    m_cellStarts.push_back(m_text.size());
}

void WordStory::endCell()
{
    const std::size_t start = m_cellStarts.empty() ? 0 : m_cellStarts.back();
    if (!m_cellStarts.empty())
        m_cellStarts.pop_back();
    // Only a mark at the very end of the text that lies inside this cell (past its start) becomes
    // the end-of-cell mark with a 7 after it; an empty cell gets both 13 and 7.
    if (m_lastMarkEnd == m_text.size() && m_lastMarkEnd > start && m_text.back() == kParagraphMark)
        m_append(kCellMark);
    else
        appendCellEnd();
}

const WordStory::VerticalSpan* WordStory::activeSpanAt(const Table& table, std::size_t column) const
{
    const auto span = std::find_if(table.spans.begin(), table.spans.end(),
        [column](const VerticalSpan& s) { return s.active && s.column == column; });
    return span != table.spans.end() ? &*span : nullptr;
}

void WordStory::coveredCell()
{
    if (m_tables.empty())
        return;
    Table& table = m_tables.back();
    // Under the column span of the cell before it: its column is counted already.
    if (table.coveredInSpan > 0) {
        --table.coveredInSpan;
        return;
    }
    // Under a cell spanning rows: one merged cell over that cell's width.
    const VerticalSpan* span = activeSpanAt(table, table.column);
    const std::uint32_t width = span ? span->width : 1;
    table.column += width;
    table.coveredInSpan = width - 1;
    appendCellEnd();
}

bool WordStory::mergedCells(bool toRowEnd)
{
    if (m_tables.empty())
        return false;
    Table& table = m_tables.back();
    // Each pass takes the nearest active span at or right of the column, emits one merged cell for
    // it and moves past its width; `any` is false only on the first pass.
    for (bool any = false;; any = true) {
        const VerticalSpan* next = nullptr;
        for (const VerticalSpan& span : table.spans)
            if (span.active && span.column >= table.column && (!next || span.column < next->column))
                next = &span;
        if (!next || (!toRowEnd && next->column != table.column))
            return any;
        appendCellEnd();
        table.column = next->column + next->width;
    }
}

void WordStory::appendCellEnd()
{
    m_append(kParagraphMark);
    m_append(kCellMark);
}

} // namespace lexomira::documents
