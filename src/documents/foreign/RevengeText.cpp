#include "documents/foreign/RevengeText.h"

#include "documents/text/Utf8.h"
#include "documents/text/WordTextMarks.h"

#include <algorithm>

namespace lexomira::documents {

namespace {

// Spans tracked per table: enough for any real table, and a bound on hostile ones.
constexpr std::size_t kMaxTrackedSpans = 64;

std::uint32_t spanOf(const librevenge::RVNGPropertyList& properties, const char* name)
{
    const librevenge::RVNGProperty* property = properties[name];
    if (!property)
        return 1;
    const int value = property->getInt();
    return value > 1 ? static_cast<std::uint32_t>(std::min(value, 1 << 16)) : 1;
}

} // namespace

RevengeTextCollector::RevengeTextCollector(std::size_t maxTextLength)
    : m_text(maxTextLength)
{
}

void RevengeTextCollector::append(char16_t c)
{
    if (!emitting())
        return;
    if (length() >= m_text.maxLength()) {
        m_tooLong = true;
        return;
    }
    m_text.append(c);
}

void RevengeTextCollector::insertTab()
{
    append(kTab);
}

void RevengeTextCollector::insertSpace()
{
    append(u' ');
}

void RevengeTextCollector::insertLineBreak()
{
    append(kLineBreak);
}

void RevengeTextCollector::insertText(const librevenge::RVNGString& text)
{
    if (!emitting() || text.empty())
        return;
    const std::size_t start = length();
    const auto* in = reinterpret_cast<const unsigned char*>(text.cstr());
    const auto* const end = in + text.size();
    while (in < end)
        m_text.appendCharacter(utf8::next(in, end));
    if (m_text.overLimit()) {
        m_text.truncate(start);
        m_tooLong = true;
        return;
    }
    char16_t* const last = m_text.data() + length();
    for (char16_t* c = m_text.data() + start; c != last; ++c) {
        // A line end inside a run is a line break, never a paragraph mark; the soft and the
        // non-breaking hyphen are Word's own characters for them.
        if (*c == u'\r' || *c == u'\n')
            *c = kLineBreak;
        else if (*c == u'\u00AD')
            *c = kOptionalHyphen;
        else if (*c == u'\u2011')
            *c = kNonBreakingHyphen;
    }
}

void RevengeTextCollector::endParagraph()
{
    if (!emitting())
        return;
    append(kParagraphMark);
    m_lastMarkEnd = length();
}

void RevengeTextCollector::openTable(const librevenge::RVNGPropertyList&)
{
    m_tables.emplace_back();
}

void RevengeTextCollector::openTableRow(const librevenge::RVNGPropertyList&)
{
    if (m_tables.empty())
        return;
    Table& table = m_tables.back();
    table.column = 0;
    table.coveredInSpan = 0;
    enterNextRow(table.spans);
}

void RevengeTextCollector::openTableCell(const librevenge::RVNGPropertyList& properties)
{
    if (m_tables.empty())
        return;
    Table& table = m_tables.back();
    const std::uint32_t width = spanOf(properties, "table:number-columns-spanned");
    const std::uint32_t rows = spanOf(properties, "table:number-rows-spanned");
    if (rows > 1 && table.spans.size() < kMaxTrackedSpans) {
        table.spans.erase(std::remove_if(table.spans.begin(), table.spans.end(),
                              [&table](const VerticalSpan& span) { return span.column == table.column; }),
            table.spans.end());
        table.spans.push_back({ table.column, rows - 1, width, false });
    }
    table.column += width;
    table.coveredInSpan = width - 1;
    table.cellStart = length();
}

void RevengeTextCollector::closeTableCell()
{
    if (m_tables.empty() || !emitting())
        return;
    // The cell's last paragraph mark is its end-of-cell mark: 13 followed by 7.
    const std::size_t start = m_tables.back().cellStart;
    if (m_lastMarkEnd == length() && m_lastMarkEnd > start && m_text.back() == kParagraphMark) {
        append(kCellMark);
    } else {
        append(kParagraphMark);
        append(kCellMark);
    }
}

// A covered cell holds no text of its own. Word keeps a cell where a cell spanning rows reaches into
// a row (an empty, merged one), but none where a cell spans columns.
void RevengeTextCollector::insertCoveredTableCell(const librevenge::RVNGPropertyList&)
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
    const std::size_t column = table.column;
    const auto span = std::find_if(table.spans.begin(), table.spans.end(),
        [column](const VerticalSpan& s) { return s.active && s.column == column; });
    const std::uint32_t width = span != table.spans.end() ? span->width : 1;
    table.column += width;
    table.coveredInSpan = width - 1;
    append(kParagraphMark);
    append(kCellMark);
}

void RevengeTextCollector::closeTableRow()
{
    if (m_tables.empty())
        return;
    append(kParagraphMark);
    append(kCellMark);
}

void RevengeTextCollector::closeTable()
{
    if (!m_tables.empty())
        m_tables.pop_back();
}

QString RevengeTextCollector::finish()
{
    return m_text.finish();
}

} // namespace lexomira::documents
