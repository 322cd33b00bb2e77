// Word's text of a document that a librevenge import library (WordPerfect, Works, old Macintosh
// word processors) describes through its callbacks: the main story only, with the same marks as
// the other readers (WordTextMarks.h). Headers, footers, notes, comments and text boxes are left
// out, as the Word readers leave them out; fields and pictures give no text.
#pragma once

#include <librevenge/librevenge.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "documents/text/WordStory.h"
#include "documents/text/WordTextBuilder.h"

namespace lexomira::documents {

// Receives an import library's document callbacks and keeps only the main story's text. Most
// callbacks do nothing. Text, spaces, tabs, line breaks, paragraph and list-element ends, and
// table structure produce characters. Headers, footers, notes, comments and text boxes raise a
// depth counter that silences text until they close.
class RevengeTextCollector final : public librevenge::RVNGTextInterface {
public:
    // readRevengeDocument uses the default limit, which is also the number its too-long message
    // quotes.
    explicit RevengeTextCollector(std::size_t maxTextLength = kMaxWordTextLength);

    // Whether the text grew past the limit (what was collected is then incomplete).
    bool tooLong() const { return m_tooLong; }
    // The text, ending with a paragraph mark unless it is empty.
    QString finish();

    void setDocumentMetaData(const librevenge::RVNGPropertyList&) override { }
    void startDocument(const librevenge::RVNGPropertyList&) override { }
    void endDocument() override { }
    void definePageStyle(const librevenge::RVNGPropertyList&) override { }
    void defineEmbeddedFont(const librevenge::RVNGPropertyList&) override { }
    void openPageSpan(const librevenge::RVNGPropertyList&) override { }
    void closePageSpan() override { }
    // Each left-out part adds one to the depth and its close takes one away, so a footnote inside
    // a header keeps text silenced until both have closed.
    void openHeader(const librevenge::RVNGPropertyList&) override { ++m_leftOutDepth; }
    void closeHeader() override { leaveLeftOut(); }
    void openFooter(const librevenge::RVNGPropertyList&) override { ++m_leftOutDepth; }
    void closeFooter() override { leaveLeftOut(); }
    void defineParagraphStyle(const librevenge::RVNGPropertyList&) override { }
    void openParagraph(const librevenge::RVNGPropertyList&) override { }
    // The paragraph mark is written when a paragraph closes, not when it opens, so a paragraph
    // whose close never arrives gets no mark.
    void closeParagraph() override { endParagraph(); }
    void defineCharacterStyle(const librevenge::RVNGPropertyList&) override { }
    void openSpan(const librevenge::RVNGPropertyList&) override { }
    void closeSpan() override { }
    void openLink(const librevenge::RVNGPropertyList&) override { }
    void closeLink() override { }
    void defineSectionStyle(const librevenge::RVNGPropertyList&) override { }
    void openSection(const librevenge::RVNGPropertyList&) override { }
    void closeSection() override { }
    void insertTab() override;
    void insertSpace() override;
    void insertText(const librevenge::RVNGString& text) override;
    void insertLineBreak() override;
    // Fields give no text at all.
    void insertField(const librevenge::RVNGPropertyList&) override { }
    void openOrderedListLevel(const librevenge::RVNGPropertyList&) override { }
    void openUnorderedListLevel(const librevenge::RVNGPropertyList&) override { }
    void closeOrderedListLevel() override { }
    void closeUnorderedListLevel() override { }
    void openListElement(const librevenge::RVNGPropertyList&) override { }
    // A list element is closed with a paragraph mark as well, so each list item becomes one
    // paragraph.
    void closeListElement() override { endParagraph(); }
    void openFootnote(const librevenge::RVNGPropertyList&) override { ++m_leftOutDepth; }
    void closeFootnote() override { leaveLeftOut(); }
    void openEndnote(const librevenge::RVNGPropertyList&) override { ++m_leftOutDepth; }
    void closeEndnote() override { leaveLeftOut(); }
    void openComment(const librevenge::RVNGPropertyList&) override { ++m_leftOutDepth; }
    void closeComment() override { leaveLeftOut(); }
    void openTextBox(const librevenge::RVNGPropertyList&) override { ++m_leftOutDepth; }
    void closeTextBox() override { leaveLeftOut(); }
    void openTable(const librevenge::RVNGPropertyList&) override;
    void openTableRow(const librevenge::RVNGPropertyList&) override;
    void closeTableRow() override;
    void openTableCell(const librevenge::RVNGPropertyList& properties) override;
    void closeTableCell() override;
    void insertCoveredTableCell(const librevenge::RVNGPropertyList&) override;
    void closeTable() override;
    void openFrame(const librevenge::RVNGPropertyList&) override { }
    void closeFrame() override { }
    void insertBinaryObject(const librevenge::RVNGPropertyList&) override { }
    void insertEquation(const librevenge::RVNGPropertyList&) override { }
    void openGroup(const librevenge::RVNGPropertyList&) override { }
    void closeGroup() override { }
    void defineGraphicStyle(const librevenge::RVNGPropertyList&) override { }
    void drawRectangle(const librevenge::RVNGPropertyList&) override { }
    void drawEllipse(const librevenge::RVNGPropertyList&) override { }
    void drawPolygon(const librevenge::RVNGPropertyList&) override { }
    void drawPolyline(const librevenge::RVNGPropertyList&) override { }
    void drawPath(const librevenge::RVNGPropertyList&) override { }
    void drawConnector(const librevenge::RVNGPropertyList&) override { }

private:
    // Text flows only at depth zero and before the limit is reached. m_tooLong is never reset, so
    // one collector serves one document.
    bool emitting() const { return m_leftOutDepth == 0 && !m_tooLong; }
    // The depth never goes below zero, so a close with no matching open cannot wrap the unsigned
    // counter and silence the rest of the document.
    void leaveLeftOut()
    {
        if (m_leftOutDepth > 0)
            --m_leftOutDepth;
    }
    void append(char16_t c);
    std::size_t length() const { return m_text.size(); }
    void endParagraph();

    // m_text must stay declared before m_story: the story is built with a reference to it, and
    // members are constructed in declaration order.
    WordTextBuilder m_text;
    WordStory m_story;
    std::size_t m_leftOutDepth = 0;
    bool m_tooLong = false;
};

} // namespace lexomira::documents
