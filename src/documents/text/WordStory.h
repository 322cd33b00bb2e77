// Word's tables in a reader's text: the mark after a paragraph, the marks that end a cell and a
// row, and the empty cell Word keeps where a cell spanning rows reaches into a later row. Readers
// translate their own table events (HTML's td and tr, OpenDocument's covered cells, librevenge's
// calls, WordprocessingML's w:tc) into these calls; the marks go in through the reader's own
// append, so its checks of length and of left-out text hold for them too.
#pragma once

#include "documents/text/WordTextBuilder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace lexomira::documents {

class WordStory {
public:
    // Appends one mark to the text as the reader does.
    using AppendMark = std::function<void(char16_t)>;

    // Cells spanning rows that are tracked at once per table (Word allows 63 columns).
    static constexpr std::size_t kMaxTrackedSpans = 64;

    WordStory(const WordTextBuilder& text, AppendMark append);
    // The mark appender refers to its reader, which holds the story: neither is copied.
    WordStory(const WordStory&) = delete;
    WordStory& operator=(const WordStory&) = delete;

    // A paragraph mark (or a section mark) has just been appended: a cell that ends here ends with it.
    void markEndsHere() { m_lastMarkEnd = m_text.size(); }
    // The text was cut: a mark past its end is gone.
    void textCut() { m_lastMarkEnd = std::min(m_lastMarkEnd, m_text.size()); }
    // The text length just after the last paragraph mark.
    std::size_t lastMarkEnd() const { return m_lastMarkEnd; }
    // Whether a table is open.
    bool inTable() const { return !m_tables.empty(); }
    // Whether a cell is open.
    bool inCell() const { return !m_cellStarts.empty(); }

    void beginTable() { m_tables.emplace_back(); }
    void endTable();
    void beginRow();
    // A cell over `columns` columns and `rows` rows, written `repeat` times in a row.
    void beginCell(std::uint32_t columns = 1, std::uint32_t rows = 1, std::uint32_t repeat = 1);
    // The cell's last paragraph mark is its end-of-cell mark: 13 followed by 7. A cell whose text
    // does not end with a mark of its own gets both.
    void endCell();
    // A covered cell: none where a cell spans columns, one empty, merged cell over its width where
    // a cell spanning rows reaches into this row.
    void coveredCell();
    // The merged cells Word keeps for cells spanning rows from above, for tables that leave them
    // out: those at the current column (before a cell starts there), or all that are left (at
    // the row's end). Returns whether there were any.
    bool mergedCellsHere() { return mergedCells(false); }
    bool mergedCellsToRowEnd() { return mergedCells(true); }
    void endRow() { appendCellEnd(); }
    // The end of a cell or a row as a file writes it: its paragraph mark and the cell mark.
    void appendCellEnd();

private:
    // A cell spanning rows: the rows below it covers, from its column over its width.
    struct VerticalSpan {
        std::size_t column;
        std::uint32_t rowsLeft; // rows after the current one still covered
        std::uint32_t width;
        bool active; // covers the current row
    };
    struct Table {
        std::vector<VerticalSpan> spans;
        std::size_t column = 0; // the next column of the current row
        std::uint32_t coveredInSpan = 0; // covered cells still under the last cell's column span
    };

    bool mergedCells(bool toRowEnd);
    const VerticalSpan* activeSpanAt(const Table& table, std::size_t column) const;

    const WordTextBuilder& m_text;
    AppendMark m_append;
    std::vector<Table> m_tables;
    std::vector<std::size_t> m_cellStarts; // text length where each open cell began
    std::size_t m_lastMarkEnd = 0;
};

} // namespace lexomira::documents
