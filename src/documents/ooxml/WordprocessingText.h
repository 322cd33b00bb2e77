// Turns the main document part of a WordprocessingML package into the text Word's whole-document
// range holds: paragraph marks 13, cell and row ends 13 7, tabs, breaks and special hyphens as
// their control characters, field results without their instructions, no deleted or hidden
// text, no text boxes. A deleted or hidden paragraph mark joins its paragraph to the next, as
// Word shows it. Works on the event stream, keeping one small state byte per open element.
#pragma once

#include "documents/text/WordStory.h"
#include "documents/text/WordTextBuilder.h"
#include "documents/xml/XmlPart.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lexomira::documents {

// Whether each style of a styles part makes its text hidden, its basedOn chain followed: only the
// styles that say so (or inherit it) are listed, with true or false.
using WordHiddenStyles = std::unordered_map<std::string, bool>;

// Reads the styles part (word/styles.xml) for the hidden property of character and paragraph styles.
class WordStylesHandler final : public XmlPartHandler {
public:
    void startElement(const XmlName& name, const XmlAttributes& attributes) override;
    void endElement() override;
    void characters(const char*, int) override { }

    // The effective hidden property of every style that has one, basedOn chains resolved.
    WordHiddenStyles hiddenStyles() const;

private:
    static constexpr std::int8_t kUnresolved = -2;
    struct Style {
        std::string basedOn;
        std::int8_t hidden = -1; // -1: not said; 0 or 1
        mutable std::int8_t resolved = kUnresolved; // through the basedOn chain, once worked out
    };
    std::unordered_map<std::string, Style> m_styles;
    std::vector<std::uint8_t> m_stack; // per open element: 0 other, 1 style, 2 style's rPr
    std::string m_current; // the id of the open style
};

class WordprocessingTextHandler final : public XmlPartHandler {
public:
    explicit WordprocessingTextHandler(std::size_t maxTextLength = kMaxWordTextLength)
        : m_text(maxTextLength)
        , m_story(m_text, [this](char16_t mark) { append(mark); })
    {
    }

    void startElement(const XmlName& name, const XmlAttributes& attributes) override;
    void endElement() override;
    void characters(const char* data, int length) override;

    // Keeps the white space of every text element, as Word 2003 XML asks with xml:space="preserve"
    // on its root element.
    void setPreserveSpace(bool preserve) { m_preserveAllSpace = preserve; }

    // Styles whose text is hidden (from WordStylesHandler); must outlive the parse.
    void setHiddenStyles(const WordHiddenStyles* styles) { m_hiddenStyles = styles; }

    // Reads the part an altChunk names by its relationship id; the text it gives (paragraphs ending
    // with 13) is put in the altChunk's place. A failure stops the parse with its reason.
    using AltChunkReader = std::function<DocumentText(std::string_view relationshipId)>;
    void setAltChunkReader(AltChunkReader reader) { m_altChunkReader = std::move(reader); }

    // Room for this many characters of text before the parse, when the part's size is known.
    void reserve(std::size_t characters) { m_text.reserve(characters); }

    // Call once after the part has been parsed; returns the text (moved out).
    QString finish();

    enum Kind : std::uint8_t {
        Other,
        Inert, // inside a left-out region
        LeftOut, // opens a left-out region (deleted text, text box, field instruction...)
        Body,
        Paragraph,
        ParagraphProperties,
        ParagraphMarkProperties,
        Run,
        RunProperties,
        Text,
        Cell,
        Row,
        AlternateContent,
    };

private:
    bool canEmit() const { return !m_runHidden && m_fieldCodeDepth == 0; }
    void append(char16_t c);
    void checkLength();
    Kind startText(const XmlAttributes& attributes);
    Kind startWordElement(std::string_view local, Kind parent);
    void runContent(std::string_view ns, std::string_view local, const XmlAttributes& attributes);
    void fieldChar(std::string_view ns, const XmlAttributes& attributes);
    void endParagraph();
    void endRunProperties();
    void property(const XmlName& name, Kind parent, const XmlAttributes& attributes);
    void altChunk(const XmlAttributes& attributes);
    bool styleHidden(std::string_view id) const;
    void endCell();
    void endText();
    void endStory();

    WordTextBuilder m_text;
    WordStory m_story;
    std::vector<Kind> m_stack;
    std::vector<std::uint8_t> m_paragraphFlags; // one per open paragraph
    std::vector<bool> m_fields; // open complex fields: true once past "separate"
    std::vector<bool> m_alternateTaken; // per open mc:AlternateContent: a branch was read
    int m_fieldCodeDepth = 0; // open fields still in their instruction part
    int m_leftOutDepth = 0;
    bool m_runHidden = false;
    std::int8_t m_runDirectHidden = -1; // the run's own vanish: -1 not said, 0 or 1
    bool m_runStyleHidden = false; // the run's character style hides its text
    const WordHiddenStyles* m_hiddenStyles = nullptr;
    AltChunkReader m_altChunkReader;
    bool m_capturing = false; // inside a w:t / m:t whose text is kept
    bool m_preserveSpace = false;
    bool m_preserveAllSpace = false;
    std::size_t m_textStart = 0;
    bool m_markDropped = false; // the last paragraph's mark was deleted, so it joins the next
};

} // namespace lexomira::documents
