/*
 * Implements the collector's text callbacks. Every character goes through append or insertText
 * into a WordTextBuilder, unless the collector is inside a left-out part or has passed its length
 * limit. Table callbacks are passed to a WordStory that shares the same builder. The story writes
 * its marks back through append, so they obey the same rules.
 */
#include "documents/foreign/RevengeText.h"

#include "documents/text/WordTextMarks.h"
#include "text/Utf8.h"

#include <algorithm>

namespace lexomira::documents {

namespace {

// A missing property or a value of 1 or less gives 1, and larger values are capped at 1 << 16.
// Example: 3 gives 3, 0 or -2 gives 1, and 100000 gives 65536.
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
    , m_story(m_text, [this](char16_t mark) { append(mark); })
{
}

void RevengeTextCollector::append(char16_t c)
{
    if (!emitting())
        return;
    // Once the text is full, the flag makes emitting() false, so every later character, mark and
    // run is dropped.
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
    // A run is appended whole and then removed whole if it went over the limit, so the text never
    // ends partway through a run.
    if (m_text.overLimit()) {
        m_text.truncate(start);
        m_tooLong = true;
        return;
    }
    // Only the characters of this run, from `start` on, are rewritten.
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
    m_story.markEndsHere();
}

void RevengeTextCollector::openTable(const librevenge::RVNGPropertyList&)
{
    m_story.beginTable();
}

void RevengeTextCollector::openTableRow(const librevenge::RVNGPropertyList&)
{
    m_story.beginRow();
}

void RevengeTextCollector::openTableCell(const librevenge::RVNGPropertyList& properties)
{
    // Cell callbacks outside any table are ignored, so a library that reports a cell without
    // opening a table gives no cell marks.
    if (m_story.inTable())
        m_story.beginCell(spanOf(properties, "table:number-columns-spanned"),
            spanOf(properties, "table:number-rows-spanned"));
}

void RevengeTextCollector::closeTableCell()
{
    if (m_story.inTable())
        m_story.endCell();
}

void RevengeTextCollector::insertCoveredTableCell(const librevenge::RVNGPropertyList&)
{
    m_story.coveredCell();
}

void RevengeTextCollector::closeTableRow()
{
    if (m_story.inTable())
        m_story.endRow();
}

void RevengeTextCollector::closeTable()
{
    m_story.endTable();
}

QString RevengeTextCollector::finish()
{
    return m_text.finish();
}

} // namespace lexomira::documents
