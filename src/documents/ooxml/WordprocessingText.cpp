/*
 * Maps WordprocessingML markup, given as start, end and character events, to a flat text in which
 * paragraphs, cells, breaks and special characters are single marks. WordStylesHandler resolves
 * from a styles part which style ids hide text, and the text handler looks ids up in such a table
 * through styleHidden. The text handler keeps a stack of element kinds parallel to the open
 * elements, so endElement knows what is closing. A left-out depth suppresses whole subtrees,
 * field-code depth and run state feed canEmit, and per-paragraph flags decide at the paragraph's
 * end whether its mark is written or dropped. finish closes the story and returns the text.
 */
#include "documents/ooxml/WordprocessingText.h"
#include "documents/text/WordTextMarks.h"
#include "documents/xml/SameBytes.h"
#include "documents/xml/XmlNamespace.h"

#include <QString>

namespace lexomira::documents {

namespace {

using namespace std::string_view_literals;

// Transitional, strict and Word 2003 element names are treated alike. Math, markup-compatibility
// and text-box names are matched by their own namespaces.
constexpr std::string_view kWordTransitional
    = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"sv;
constexpr std::string_view kWordStrict = "http://purl.oclc.org/ooxml/wordprocessingml/main"sv;
// Word 2003 XML names its body elements like WordprocessingML.
constexpr std::string_view kWord2003 = "http://schemas.microsoft.com/office/word/2003/wordml"sv;
constexpr std::string_view kMathTransitional = "http://schemas.openxmlformats.org/officeDocument/2006/math"sv;
constexpr std::string_view kMathStrict = "http://purl.oclc.org/ooxml/officeDocument/math"sv;
constexpr std::string_view kMarkupCompatibility
    = "http://schemas.openxmlformats.org/markup-compatibility/2006"sv;
constexpr std::string_view kVml = "urn:schemas-microsoft-com:vml"sv;
constexpr std::string_view kWordShape = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"sv;
constexpr std::string_view kRelationshipsTransitional
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"sv;
constexpr std::string_view kRelationshipsStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships"sv;

// Per open paragraph.
constexpr std::uint8_t kMarkDeleted = 1;
// Set when the paragraph's properties hold a sectPr, that is, when the paragraph closes a section.
constexpr std::uint8_t kSectionBreak = 2;
constexpr std::uint8_t kStyleHidden = 4; // the paragraph style hides text, the mark included
constexpr std::uint8_t kMarkStyleHidden = 8; // the mark's character style hides it
constexpr std::uint8_t kMarkHiddenSaid = 16; // the mark's own properties say whether it is hidden
constexpr std::uint8_t kMarkHiddenOwn = 32; // ... and that it is

// Longest basedOn chain followed; longer ones (and loops) end there.
constexpr int kMaxStyleChain = 64;

// The attribute namespace of w:val and friends is the element's own (transitional or strict).
std::string_view wordAttribute(const XmlAttributes& attributes, std::string_view ns, std::string_view local)
{
    // A missing attribute gives an empty view, which differs from every keyword the callers
    // compare against, so absence acts as an unknown value.
    const char* value = attributes.find(ns, local);
    return value ? std::string_view(value) : std::string_view();
}

// An on/off property: absent value means on.
bool isOn(const XmlAttributes& attributes, std::string_view ns)
{
    // Example: <w:vanish/> is on, w:val="false" is off, and w:val="1" or any unrecognized value is
    // on.
    const char* value = attributes.find(ns, "val"sv);
    if (!value)
        return true;
    const std::string_view v(value);
    return !(v == "0"sv || v == "false"sv || v == "off"sv);
}

// Only the four XML white-space characters are trimmed; other Unicode spaces stay in the text.
bool isXmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isWordNamespace(std::string_view ns)
{
    return sameBytes(ns, kWordTransitional) || sameBytes(ns, kWordStrict) || sameBytes(ns, kWord2003);
}

} // namespace

void WordStylesHandler::startElement(const XmlName& name, const XmlAttributes& attributes)
{
    // Each open element gets a kind on m_stack: 1 for a w:style with an id, 2 for an rPr directly
    // inside one, and 0 otherwise. basedOn and vanish are read only directly under those, so a
    // vanish nested deeper in a style, for example in paragraph properties, is not taken. A style
    // without a styleId gets 0, so its children are ignored.
    const std::uint8_t parent = m_stack.empty() ? 0 : m_stack.back();
    std::uint8_t kind = 0;
    if (isWordNamespace(name.ns)) {
        if (name.local == "style"sv) {
            const char* id = attributes.find(name.ns, "styleId"sv);
            m_current = id ? id : "";
            kind = id ? 1 : 0;
        } else if (parent == 1 && name.local == "basedOn"sv) {
            if (const char* based = attributes.find(name.ns, "val"sv))
                m_styles[m_current].basedOn = based;
        } else if (parent == 1 && name.local == "rPr"sv) {
            kind = 2;
        } else if (parent == 2 && name.local == "vanish"sv) {
            // hidden becomes 1 or 0 once stated. A style that never states it keeps a negative
            // value, which hiddenStyles reads as "inherit through basedOn".
            m_styles[m_current].hidden = isOn(attributes, name.ns) ? 1 : 0;
        }
    }
    // Pushed for every element, so each endElement pop matches one start.
    m_stack.push_back(kind);
}

void WordStylesHandler::endElement()
{
    if (!m_stack.empty())
        m_stack.pop_back();
}

WordHiddenStyles WordStylesHandler::hiddenStyles() const
{
    // Each basedOn chain is followed once: every style on a walked path takes the answer found at its
    // end, so that long chains (or loops) cost no more than their length in all.
    std::vector<const Style*> path;
    for (const auto& entry : m_styles) {
        path.clear();
        const Style* at = &entry.second;
        std::int8_t value = -1;
        // Example: A basedOn B, B basedOn C, and C with vanish on. Walking from A pushes A, B and
        // C and stops at C's value 1, so all three resolve to 1. A later walk from B stops at once
        // on B's resolved value.
        while (at) {
            if (at->resolved != kUnresolved) {
                value = at->resolved;
                break;
            }
            // A chain of kMaxStyleChain unresolved styles, which includes any loop, ends with
            // value -1. Those styles are then left out of the result.
            if (static_cast<int>(path.size()) >= kMaxStyleChain)
                break;
            path.push_back(at);
            if (at->hidden >= 0) {
                value = at->hidden;
                break;
            }
            const auto base = at->basedOn.empty() ? m_styles.end() : m_styles.find(at->basedOn);
            // A missing or unknown basedOn also ends the walk with -1, since no style on the path
            // says whether it hides.
            at = base == m_styles.end() ? nullptr : &base->second;
        }
        for (const Style* on : path)
            on->resolved = value;
    }
    // Only styles with a definite answer are listed; styleHidden treats an unlisted id as not
    // hiding.
    WordHiddenStyles hidden;
    for (const auto& [id, style] : m_styles)
        if (style.resolved >= 0)
            hidden.emplace(id, style.resolved == 1);
    return hidden;
}

bool WordprocessingTextHandler::styleHidden(std::string_view id) const
{
    // With no table, or with an empty one, no style hides text.
    if (!m_hiddenStyles || m_hiddenStyles->empty())
        return false;
    const auto it = m_hiddenStyles->find(std::string(id));
    return it != m_hiddenStyles->end() && it->second;
}

void WordprocessingTextHandler::startElement(const XmlName& name, const XmlAttributes& attributes)
{
    const Kind parent = m_stack.empty() ? Other : m_stack.back();
    // Elements inside a left-out subtree are pushed as Inert, not LeftOut. Only the outermost
    // left-out element lowers m_leftOutDepth when it ends.
    if (m_leftOutDepth > 0) {
        m_stack.push_back(Inert);
        return;
    }
    Kind kind = Other;
    if (isWordNamespace(name.ns)) {
        if (parent == Run) {
            // Run content: the only place text and its special characters occur.
            if (name.local == "t"sv) {
                kind = startText(attributes);
            } else if (name.local == "rPr"sv) {
                kind = RunProperties;
            } else if (name.local == "fldChar"sv) {
                fieldChar(name.ns, attributes);
            } else if (name.local == "instrText"sv || name.local == "delText"sv
                || name.local == "delInstrText"sv || name.local == "drawing"sv || name.local == "pict"sv
                || name.local == "object"sv) {
                // Field codes, deleted text and drawings are not shown text. Their subtrees are
                // skipped, and any text boxes inside them go too.
                kind = LeftOut;
            } else if (canEmit()) {
                m_stack.push_back(Other);
                runContent(name.ns, name.local, attributes);
                return;
            }
        } else {
            // Hidden-state properties are read only from elements directly under a property
            // container.
            kind = startWordElement(name.local, parent);
            if (parent == RunProperties || parent == ParagraphMarkProperties
                || parent == ParagraphProperties) {
                property(name, parent, attributes);
            } else if (kind == Other && name.local == "altChunk"sv) {
                altChunk(attributes);
                kind = LeftOut;
            }
        }
    } else if (sameBytes(name.ns, kMathTransitional) || sameBytes(name.ns, kMathStrict)) {
        // A math run starts as shown, and its m:t text goes through the same capture path as w:t.
        if (name.local == "r"sv) {
            kind = Run;
            m_runHidden = false;
        } else if (name.local == "t"sv && parent == Run) {
            kind = startText(attributes);
        }
    } else if (sameBytes(name.ns, kMarkupCompatibility)) {
        if (name.local == "AlternateContent"sv) {
            kind = AlternateContent;
            // One taken flag per open AlternateContent, popped at its end, so nested blocks each
            // keep their own.
            m_alternateTaken.push_back(false);
        } else if (parent == AlternateContent && (name.local == "Choice"sv || name.local == "Fallback"sv)) {
            // Both branches say the same thing; read only the first one.
            if (m_alternateTaken.back())
                kind = LeftOut;
            else
                m_alternateTaken.back() = true;
        }
    } else if ((sameBytes(name.ns, kVml) && name.local == "textbox"sv)
        || (sameBytes(name.ns, kWordShape) && name.local == "txbx"sv)) {
        kind = LeftOut;
    }
    // The depth is raised after the kind is chosen, so this element's own end (case LeftOut)
    // restores it.
    if (kind == LeftOut)
        ++m_leftOutDepth;
    m_stack.push_back(kind);
}

// The properties that decide whether text and paragraph marks are hidden.
void WordprocessingTextHandler::property(const XmlName& name, Kind parent, const XmlAttributes& attributes)
{
    const bool vanish = name.local == "vanish"sv || name.local == "specVanish"sv;
    if (parent == RunProperties) {
        // A direct vanish sets the run's own answer (1 or 0), which endRunProperties ranks above
        // the styles.
        if (vanish)
            m_runDirectHidden = isOn(attributes, name.ns) ? 1 : 0;
        else if (name.local == "rStyle"sv)
            m_runStyleHidden = styleHidden(wordAttribute(attributes, name.ns, "val"sv));
    } else if (m_paragraphFlags.empty()) {
        return;
    } else if (parent == ParagraphMarkProperties) {
        std::uint8_t& flags = m_paragraphFlags.back();
        // A vanish on the mark replaces any earlier stated value: kMarkHiddenOwn is cleared,
        // kMarkHiddenSaid is set, and kMarkHiddenOwn is set again only when on. Example: flags 0
        // with <w:vanish w:val="0"/> become 16.
        if (vanish)
            flags = static_cast<std::uint8_t>((flags & ~kMarkHiddenOwn) | kMarkHiddenSaid
                | (isOn(attributes, name.ns) ? kMarkHiddenOwn : 0));
        else if (name.local == "rStyle"sv && styleHidden(wordAttribute(attributes, name.ns, "val"sv)))
            flags |= kMarkStyleHidden;
    } else if (name.local == "pStyle"sv && styleHidden(wordAttribute(attributes, name.ns, "val"sv))) {
        m_paragraphFlags.back() |= kStyleHidden;
    }
}

WordprocessingTextHandler::Kind WordprocessingTextHandler::startText(const XmlAttributes& attributes)
{
    // Capture is decided once, at the text element's start. m_textStart records where its
    // characters begin so that endText can trim them.
    m_capturing = canEmit();
    m_textStart = m_text.size();
    const char* space = attributes.find(kXmlNamespace, "space"sv);
    m_preserveSpace = m_preserveAllSpace || (space && std::string_view(space) == "preserve"sv);
    return Text;
}

WordprocessingTextHandler::Kind WordprocessingTextHandler::startWordElement(
    std::string_view local, Kind parent)
{
    // Each paragraph pushes its flags here, and endParagraph pops them.
    if (local == "p"sv) {
        m_paragraphFlags.push_back(0);
        return Paragraph;
    }
    if (local == "r"sv) {
        // Until its own properties say otherwise, a run is hidden when its paragraph's style is.
        m_runHidden = !m_paragraphFlags.empty() && (m_paragraphFlags.back() & kStyleHidden);
        m_runDirectHidden = -1;
        m_runStyleHidden = false;
        return Run;
    }
    // pPr counts only directly under a paragraph, and an rPr inside it holds the paragraph mark's
    // properties. An rPr inside a run never reaches here.
    if (local == "pPr"sv)
        return parent == Paragraph ? ParagraphProperties : Other;
    if (local == "rPr"sv)
        return parent == ParagraphProperties ? ParagraphMarkProperties : Other;
    if (parent == ParagraphMarkProperties) {
        // A deleted or moved-away mark is dropped when the paragraph ends.
        if ((local == "del"sv || local == "moveFrom"sv) && !m_paragraphFlags.empty())
            m_paragraphFlags.back() |= kMarkDeleted;
        return Other;
    }
    if (parent == ParagraphProperties) {
        // This sectPr returns Other below instead of LeftOut, since the parent-based branch
        // returns before the left-out list.
        if (local == "sectPr"sv && !m_paragraphFlags.empty())
            m_paragraphFlags.back() |= kSectionBreak;
        // The recorded earlier properties of a revision are left out, so they cannot set the
        // current flags.
        return local == "pPrChange"sv ? LeftOut : Other;
    }
    if (parent == RunProperties)
        return local == "rPrChange"sv ? LeftOut : Other;
    if (local == "tc"sv) {
        m_story.beginCell();
        return Cell;
    }
    if (local == "tr"sv)
        return Row;
    if (local == "body"sv)
        return Body;
    // Deleted and moved-away content, text-box content, the property blocks of controls, tables,
    // rows, cells, sections and tags, and ruby guide text (rt) are all left out.
    if (local == "del"sv || local == "moveFrom"sv || local == "txbxContent"sv || local == "sdtPr"sv
        || local == "sdtEndPr"sv || local == "tblPr"sv || local == "trPr"sv || local == "tcPr"sv
        || local == "sectPr"sv || local == "customXmlPr"sv || local == "smartTagPr"sv || local == "rt"sv)
        return LeftOut;
    return Other;
}

void WordprocessingTextHandler::runContent(
    std::string_view ns, std::string_view local, const XmlAttributes& attributes)
{
    if (local == "tab"sv || local == "ptab"sv) {
        append(kTab);
    } else if (local == "br"sv) {
        const std::string_view type = wordAttribute(attributes, ns, "type"sv);
        // A page break or column break keeps its own mark; any other type, or none, gives a line
        // break.
        append(type == "page"sv ? kPageBreak : type == "column"sv ? kColumnBreak : kLineBreak);
    } else if (local == "cr"sv) {
        append(kLineBreak);
    } else if (local == "noBreakHyphen"sv) {
        append(kNonBreakingHyphen);
    } else if (local == "softHyphen"sv) {
        append(kOptionalHyphen);
    } else if (local == "sym"sv) {
        // w:char is read as at most six hex digits. A bad digit, zero, a surrogate or a value
        // above 0x10FFFF writes nothing. Example: "00E9" gives 0xE9, which is appended as one
        // character.
        const std::string_view hex = wordAttribute(attributes, ns, "char"sv);
        char32_t code = 0;
        if (hex.size() > 6)
            return;
        for (char c : hex) {
            const int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                                   : -1;
            if (digit < 0)
                return;
            code = code * 16 + static_cast<char32_t>(digit);
        }
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return;
        m_text.appendCharacter(code);
        checkLength();
    }
}

void WordprocessingTextHandler::fieldChar(std::string_view ns, const XmlAttributes& attributes)
{
    // m_fieldCodeDepth counts open fields still in their code part. Example: begin, begin,
    // separate, end, separate, end gives depths 1, 2, 1, 1, 0, 0, because an end lowers it only
    // when its field had no separate. A separate or end with no open field is ignored.
    const std::string_view type = wordAttribute(attributes, ns, "fldCharType"sv);
    if (type == "begin"sv) {
        m_fields.push_back(false);
        ++m_fieldCodeDepth;
    } else if (type == "separate"sv) {
        if (!m_fields.empty() && !m_fields.back()) {
            m_fields.back() = true;
            --m_fieldCodeDepth;
        }
    } else if (type == "end"sv) {
        if (!m_fields.empty()) {
            if (!m_fields.back())
                --m_fieldCodeDepth;
            m_fields.pop_back();
        }
    }
}

void WordprocessingTextHandler::endElement()
{
    // An end with no open element is ignored.
    if (m_stack.empty())
        return;
    const Kind kind = m_stack.back();
    m_stack.pop_back();
    switch (kind) {
    // Only the outermost left-out element lowers the depth; Inert elements fall to the default
    // case.
    case LeftOut:
        --m_leftOutDepth;
        break;
    case Paragraph:
        endParagraph();
        break;
    case Run:
        // Cleared so that later content outside any run does not inherit this run's hidden state.
        m_runHidden = false;
        break;
    case RunProperties:
        endRunProperties();
        break;
    case Text:
        endText();
        break;
    case Cell:
        endCell();
        break;
    case Row:
        m_story.endRow();
        break;
    case AlternateContent:
        m_alternateTaken.pop_back();
        break;
    case Body:
        endStory();
        break;
    default:
        break;
    }
}

// A run's own hidden property wins; otherwise its character style and its paragraph's style
// decide, and, hidden being a toggle, hidden in both means shown.
void WordprocessingTextHandler::endRunProperties()
{
    // Example: paragraph style hidden, character style hidden, and no direct vanish: true != true
    // is false, so the run is shown.
    const bool paragraphStyle = !m_paragraphFlags.empty() && (m_paragraphFlags.back() & kStyleHidden);
    m_runHidden = m_runDirectHidden >= 0 ? m_runDirectHidden == 1 : paragraphStyle != m_runStyleHidden;
}

void WordprocessingTextHandler::altChunk(const XmlAttributes& attributes)
{
    // Nothing is imported without a reader, or inside a field code.
    if (!m_altChunkReader || m_fieldCodeDepth > 0)
        return;
    const char* id = attributes.find(kRelationshipsTransitional, "id"sv);
    if (!id)
        id = attributes.find(kRelationshipsStrict, "id"sv);
    if (!id)
        return;
    // A failing chunk stops the whole read with the chunk's own failure and detail.
    const DocumentText chunk = m_altChunkReader(id);
    if (!chunk.ok()) {
        m_capturing = false;
        stop(chunk.failure, chunk.detail);
        return;
    }
    if (chunk.text.isEmpty())
        return;
    m_text.append(reinterpret_cast<const char16_t*>(chunk.text.constData()),
        static_cast<std::size_t>(chunk.text.size()));
    checkLength();
    // When the imported text ends with a paragraph mark, that mark becomes the story's last one
    // and clears any dropped mark, so endStory adds nothing for it.
    if (m_text.back() == kParagraphMark) {
        m_story.markEndsHere();
        m_markDropped = false;
    }
}

void WordprocessingTextHandler::endParagraph()
{
    const std::uint8_t flags = m_paragraphFlags.empty() ? 0 : m_paragraphFlags.back();
    if (!m_paragraphFlags.empty())
        m_paragraphFlags.pop_back();
    // A hidden mark (Word's style separator, for one) joins the paragraph to the next, as a
    // deleted one does; the text runs on with nothing put between. A mark that closes a section
    // still ends it.
    const bool markHidden = (flags & kMarkHiddenSaid)
        ? (flags & kMarkHiddenOwn) != 0
        : ((flags & kStyleHidden) != 0) != ((flags & kMarkStyleHidden) != 0);
    // Example: paragraph style hidden, mark style not, no vanish on the mark: flags are 4 and
    // markHidden is true, so the mark is dropped unless the paragraph closes a section.
    if ((flags & kMarkDeleted) || (markHidden && !(flags & kSectionBreak))) {
        m_markDropped = true;
        return;
    }
    // A paragraph that closes a section ends with the section mark instead of a paragraph mark.
    append((flags & kSectionBreak) && !m_story.inCell() ? kPageBreak : kParagraphMark);
    // The recorded mark end lets endStory tell a section mark from a page break written by a w:br.
    m_story.markEndsHere();
    m_markDropped = false;
}

void WordprocessingTextHandler::endCell()
{
    m_story.endCell();
    // A cell end counts as a mark, so a paragraph mark dropped inside the cell does not carry past
    // it.
    m_markDropped = false;
}

void WordprocessingTextHandler::endText()
{
    // Only a text element that started capture ends it, and trimming works only on its own
    // characters.
    if (!m_capturing)
        return;
    m_capturing = false;
    if (m_preserveSpace)
        return;
    // Without xml:space="preserve" the white space around a text element is not part of it.
    std::size_t end = m_text.size();
    // Example: " ab " captured from m_textStart 10 gives size 14. end falls to 13 and begin rises
    // to 11, one character is erased at 10, and truncating to 12 leaves "ab" at 10 and 11.
    while (end > m_textStart && isXmlSpace(m_text.at(end - 1)))
        --end;
    std::size_t begin = m_textStart;
    while (begin < end && isXmlSpace(m_text.at(begin)))
        ++begin;
    if (begin > m_textStart)
        m_text.erase(m_textStart, begin - m_textStart);
    m_text.truncate(end - (begin - m_textStart));
}

void WordprocessingTextHandler::characters(const char* data, int length)
{
    // Characters outside a captured text element are dropped.
    if (m_capturing) {
        m_text.appendWellFormedUtf8(data, static_cast<std::size_t>(length));
        checkLength();
    }
}

void WordprocessingTextHandler::append(char16_t c)
{
    m_text.append(c);
    checkLength();
}

void WordprocessingTextHandler::checkLength()
{
    // Past the limit, capture ends and the parse is asked to stop as damaged; ForwardingHandler
    // relays that stop to the parser.
    if (m_text.overLimit()) {
        m_capturing = false;
        stop(ReadFailure::Damaged, m_text.limitMessage());
    }
}

// The story always ends with a paragraph mark: even when the last one was deleted, after a
// final paragraph that closes a section (the last section has no section mark of its own), and
// after a table that ends the body (Word keeps a paragraph after every table).
void WordprocessingTextHandler::endStory()
{
    // A trailing page break counts as a section mark only when the last recorded mark end is also
    // the end of the text.
    const bool endsWithSectionMark
        = !m_text.empty() && m_story.lastMarkEnd() == m_text.size() && m_text.back() == kPageBreak;
    const bool endsWithTable = !m_text.empty() && m_text.back() == kCellMark;
    if (m_markDropped || endsWithSectionMark || endsWithTable)
        m_text.endParagraph();
    // Cleared so that a second call, as finish makes after a body end, adds nothing more for a
    // dropped mark.
    m_markDropped = false;
}

QString WordprocessingTextHandler::finish()
{
    // Closing the story here ends the last paragraph even when the body element never closed.
    endStory();
    return m_text.finish();
}

} // namespace lexomira::documents
