// Turns the content of an OpenDocument text (content.xml, or a whole flat .fodt file) into the text
// Word would hold after opening it: paragraphs and headings end with 13, cells and rows with 13 7,
// text:s/text:tab/text:line-break as spaces, 9 and 11, white space collapsed as ODF asks; tracked
// deletions, notes, annotations, frames, hidden text and everything outside office:text left out.
#pragma once

#include "documents/text/WordStory.h"
#include "documents/text/WordTextBuilder.h"
#include "documents/xml/XmlPart.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace lexomira::documents {

class OpenDocumentTextHandler final : public XmlPartHandler {
public:
    // Larger counts of text:s and of repeated rows and cells are taken as this many.
    static constexpr std::uint32_t kMaxSpaceCount = 64 * 1024;
    static constexpr std::uint32_t kMaxRepeat = 10000;

    explicit OpenDocumentTextHandler(std::size_t maxTextLength = kMaxWordTextLength)
        : m_text(maxTextLength)
        , m_story(m_text, [this](char16_t mark) { append(mark); })
    {
    }

    void startElement(const XmlName& name, const XmlAttributes& attributes) override;
    void endElement() override;
    void characters(const char* data, int length) override;

    // Call once after the document has been parsed; returns the text (moved out).
    QString finish();

    // The kind of body the document has ("text", "spreadsheet", ...), empty when none was seen.
    const std::string& bodyKind() const { return m_bodyKind; }

    enum Kind : std::uint8_t {
        Other,
        Inert, // inside a left-out region
        LeftOut, // opens a left-out region
        OfficeBody,
        TextBody,
        Paragraph,
        Table,
        Row,
        Cell,
        Style,
    };

private:
    struct Repeat {
        std::size_t start; // text length where the repeated element began
        std::uint32_t count;
    };

    Kind startTextElement(std::string_view ns, std::string_view local, const XmlAttributes& attributes);
    Kind startTableElement(std::string_view local, const XmlAttributes& attributes);
    void startParagraph();
    void endParagraph();
    void startCell(const XmlAttributes& attributes);
    void startCoveredCell(const XmlAttributes& attributes);
    void endCell();
    void endRepeat(std::vector<Repeat>& repeats);
    void appendSpaces(const XmlAttributes& attributes, std::string_view ns);
    void append(char16_t c);
    void appendCharacter(char32_t c);
    void checkLength();
    void refuseLength(); // stops with the text-limit error
    bool isHiddenStyle(const XmlAttributes& attributes, std::string_view ns) const;

    WordTextBuilder m_text;
    WordStory m_story;
    std::vector<Kind> m_stack;
    int m_leftOutDepth = 0;
    int m_textBodyDepth = 0; // open office:text elements
    int m_paragraphDepth = 0; // open paragraphs whose text is kept
    bool m_lastWasSpace = true; // collapses white space; true at a paragraph's start drops leading space
    std::vector<std::size_t> m_paragraphStarts;
    std::vector<bool> m_paragraphHidden;
    std::vector<Repeat> m_rowRepeats;
    std::vector<Repeat> m_cellRepeats;

    std::unordered_set<std::string> m_hiddenStyles; // automatic and common styles with text:display="none"
    std::string m_styleName; // the style:style being read
    std::string m_bodyKind;
};

} // namespace lexomira::documents
