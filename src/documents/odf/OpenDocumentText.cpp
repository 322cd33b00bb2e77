/*
 * Turns OpenDocument text XML into Word-style text through the parser's callbacks: startElement
 * classifies each element and pushes its Kind on m_stack, characters appends collapsed text, and
 * endElement pops the Kind to close what that element opened. m_leftOutDepth counts open left-out
 * regions, so every element inside one is pushed as Inert and its characters are dropped.
 * m_textBodyDepth decides whether an element is content or part of the style prelude, where styles
 * with text:display="none" are collected for later hiding. Paragraph, table, row and cell
 * boundaries go to m_story, which appends its marks through the append callback, and repeated rows
 * and cells are copied in m_text when they close. finish is called once, after parsing.
 */
#include "documents/odf/OpenDocumentText.h"
#include "documents/text/WordTextMarks.h"
#include "text/Utf8.h"

#include <QString>

#include <algorithm>

namespace lexomira::documents {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"sv;
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"sv;
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"sv;
constexpr std::string_view kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0"sv;
constexpr std::string_view kDraw = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"sv;
// OpenOffice.org 1.x (.sxw) uses the same element names in namespaces of its own, and has no office:text.
constexpr std::string_view kLegacyOffice = "http://openoffice.org/2000/office"sv;
constexpr std::string_view kLegacyText = "http://openoffice.org/2000/text"sv;
constexpr std::string_view kLegacyTable = "http://openoffice.org/2000/table"sv;
constexpr std::string_view kLegacyDraw = "http://openoffice.org/2000/drawing"sv;

// Namespaces whose elements inside the text are pictures, shapes, controls or formulas: all left out.
constexpr std::string_view kLeftOutNamespaces[] = {
    "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0"sv,
    "urn:oasis:names:tc:opendocument:xmlns:form:1.0"sv,
    "urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"sv,
    "urn:oasis:names:tc:opendocument:xmlns:chart:1.0"sv,
    "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"sv,
    "http://www.w3.org/1998/Math/MathML"sv,
    "http://openoffice.org/2000/form"sv,
    "http://openoffice.org/2000/dr3d"sv,
};

// Text elements whose content is never part of the main text: notes, ruby annotations, list labels,
// scripts, declarations, the templates of generated indexes, the stored deletions.
constexpr std::string_view kLeftOutTextElements[] = {
    "note"sv,
    "footnote"sv,
    "endnote"sv,
    "ruby-text"sv,
    "number"sv,
    "script"sv,
    "tracked-changes"sv,
    "sequence-decls"sv,
    "variable-decls"sv,
    "user-field-decls"sv,
    "dde-connection-decls"sv,
    "alphabetical-index-auto-mark-file"sv,
    "table-of-content-source"sv,
    "illustration-index-source"sv,
    "table-index-source"sv,
    "object-index-source"sv,
    "user-index-source"sv,
    "alphabetical-index-source"sv,
    "bibliography-source"sv,
};

// Table elements that hold settings or shapes rather than cells.
constexpr std::string_view kLeftOutTableElements[] = {
    "table-source"sv,
    "scenario"sv,
    "shapes"sv,
    "calculation-settings"sv,
    "content-validations"sv,
    "label-ranges"sv,
    "named-expressions"sv,
    "database-ranges"sv,
    "dde-links"sv,
    "data-pilot-tables"sv,
    "consolidation"sv,
    "tracked-changes"sv,
    "table-columns"sv,
    "table-column"sv,
    "table-header-columns"sv,
    "table-column-group"sv,
    "desc"sv,
    "title"sv,
};

// Linear search over the small name tables.
template <std::size_t N> bool isOneOf(std::string_view local, const std::string_view (&names)[N])
{
    return std::find(std::begin(names), std::end(names), local) != std::end(names);
}

// Each namespace test accepts both the ODF namespace and its OpenOffice.org 1.x counterpart, so
// one code path reads both formats.
bool isOffice(std::string_view ns)
{
    return ns == kOffice || ns == kLegacyOffice;
}
bool isText(std::string_view ns)
{
    return ns == kText || ns == kLegacyText;
}
bool isTable(std::string_view ns)
{
    return ns == kTable || ns == kLegacyTable;
}

// A non-negative count attribute; `fallback` when absent or not a number, at most `cap`.
std::uint32_t countAttribute(const XmlAttributes& attributes, std::string_view ns, std::string_view local,
    std::uint32_t fallback, std::uint32_t cap)
{
    // Digits only: "12" gives 12, while "", "-3", "1.5" or " 4" give `fallback`. The value is
    // clamped after each digit, so it never exceeds `cap` and n * 10 + 9 cannot overflow; with cap
    // 10000, "99999" goes 9, 99, 999, 9999, then 10000.
    const char* value = attributes.find(ns, local);
    if (!value || !*value)
        return fallback;
    std::uint64_t n = 0;
    for (const char* p = value; *p; ++p) {
        if (*p < '0' || *p > '9')
            return fallback;
        n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(*p - '0'), cap);
    }
    return static_cast<std::uint32_t>(n);
}

bool attributeIs(
    const XmlAttributes& attributes, std::string_view ns, std::string_view local, std::string_view value)
{
    const char* found = attributes.find(ns, local);
    return found && std::string_view(found) == value;
}

} // namespace

void OpenDocumentTextHandler::startElement(const XmlName& name, const XmlAttributes& attributes)
{
    // The parent is read before this element is pushed, so it is the enclosing element's Kind.
    const Kind parent = m_stack.empty() ? Other : m_stack.back();
    // Inside a left-out region nothing is classified and no counter changes; the Inert entry only
    // keeps m_stack balanced for endElement.
    if (m_leftOutDepth > 0) {
        m_stack.push_back(Inert);
        return;
    }
    const bool inText = m_textBodyDepth > 0;
    Kind kind = Other;
    if (isOffice(name.ns)) {
        // In OpenOffice.org 1.x, office:body itself holds the text, so it is the text body and the
        // body kind is "text".
        if (name.local == "body"sv && name.ns == kLegacyOffice) {
            kind = TextBody;
            m_bodyKind = "text";
        } else if (name.local == "body"sv) {
            kind = OfficeBody;
        } else if (parent == OfficeBody) {
            if (m_bodyKind.empty())
                m_bodyKind = std::string(name.local);
            kind = name.local == "text"sv ? TextBody : LeftOut;
        } else if (inText && name.local != "change-info"sv) {
            kind = LeftOut; // annotations, forms, event listeners
        }
    } else if (!inText) {
        // Before the body: the styles that hide text.
        if (name.ns == kStyle && name.local == "style"sv) {
            // The name is held until this style:style ends (the Style case in endElement clears
            // it), so its text-properties child can register it as hidden.
            const char* styleName = attributes.find(kStyle, "name"sv);
            m_styleName = styleName ? styleName : "";
            kind = Style;
        } else if (name.ns == kStyle && name.local == "text-properties"sv && parent == Style
            && attributeIs(attributes, kText, "display"sv, "none"sv) && !m_styleName.empty()) {
            // A named style whose text properties say text:display="none"; paragraphs, spans and
            // sections that use it are later left out.
            m_hiddenStyles.insert(m_styleName);
        }
    } else if (isText(name.ns)) {
        kind = startTextElement(name.ns, name.local, attributes);
    } else if (isTable(name.ns)) {
        kind = startTableElement(name.local, attributes);
    } else if (name.ns == kDraw || name.ns == kLegacyDraw) {
        // draw:a gets Other so that the frame inside it is still judged on its own; every other
        // drawing element opens a left-out region.
        kind = name.local == "a"sv ? Other : LeftOut; // frames, text boxes, shapes; a link around one is kept
    } else if (isOneOf(name.ns, kLeftOutNamespaces)) {
        kind = LeftOut;
    }
    // Only these two Kinds move counters, and endElement moves them back when it pops the same
    // Kind.
    if (kind == LeftOut)
        ++m_leftOutDepth;
    else if (kind == TextBody)
        ++m_textBodyDepth;
    m_stack.push_back(kind);
}

// `ns` is the text namespace in use, ODF's or OpenOffice.org 1.x's; attributes are in it too.
OpenDocumentTextHandler::Kind OpenDocumentTextHandler::startTextElement(
    std::string_view ns, std::string_view local, const XmlAttributes& attributes)
{
    // A paragraph or heading in a hidden style is left out before startParagraph, so it gets no
    // start entry and no paragraph mark.
    if (local == "p"sv || local == "h"sv) {
        if (isHiddenStyle(attributes, ns))
            return LeftOut;
        startParagraph();
        return Paragraph;
    }
    // Spaces, tabs, breaks and the hidden-text forms count only inside a kept paragraph; elsewhere
    // they fall through to the checks below.
    if (m_paragraphDepth > 0) {
        if (local == "s"sv) {
            appendSpaces(attributes, ns);
        } else if (local == "tab"sv) {
            // Tab and line break clear m_lastWasSpace, so white space that follows them still
            // becomes one space.
            append(kTab);
            m_lastWasSpace = false;
        } else if (local == "line-break"sv) {
            append(kLineBreak);
            m_lastWasSpace = false;
        } else if (local == "span"sv && isHiddenStyle(attributes, ns)) {
            return LeftOut;
        } else if (local == "hidden-text"sv) {
            // Shown only while its condition is false (the state the writing application stored).
            return attributeIs(attributes, ns, "is-hidden"sv, "false"sv) ? Other : LeftOut;
        } else if (local == "hidden-paragraph"sv) {
            // Marks the innermost open paragraph hidden unless is-hidden is "false"; endParagraph
            // then removes that paragraph's text and mark. The element's own content is left out
            // either way.
            if (!attributeIs(attributes, ns, "is-hidden"sv, "false"sv) && !m_paragraphHidden.empty())
                m_paragraphHidden.back() = true;
            return LeftOut;
        }
    }
    // A section is dropped whole when its style is hidden or it has text:display="none".
    if (local == "section"sv
        && (isHiddenStyle(attributes, ns) || attributeIs(attributes, ns, "display"sv, "none"sv)))
        return LeftOut;
    // Elements in the name list are left out wherever they appear, inside or outside a paragraph.
    if (isOneOf(local, kLeftOutTextElements))
        return LeftOut;
    return Other;
}

OpenDocumentTextHandler::Kind OpenDocumentTextHandler::startTableElement(
    std::string_view local, const XmlAttributes& attributes)
{
    if (local == "table"sv) {
        // Each Table, Row and Cell Kind pushed here is closed by its counterpart in endElement.
        m_story.beginTable();
        return Table;
    }
    if (local == "table-row"sv) {
        m_story.beginRow();
        // Records the text length at the row's start and its repeat count; endRepeat copies the
        // row's text when it closes.
        m_rowRepeats.push_back(
            { m_text.size(), countAttribute(attributes, kTable, "number-rows-repeated"sv, 1, kMaxRepeat) });
        return Row;
    }
    if (local == "table-cell"sv) {
        startCell(attributes);
        return Cell;
    }
    if (local == "covered-table-cell"sv) {
        // The story is told once per repeated covered column; the element is left out so any
        // content it holds is not read.
        startCoveredCell(attributes);
        return LeftOut; // any content a covered cell keeps is not shown
    }
    if (isOneOf(local, kLeftOutTableElements))
        return LeftOut;
    return Other;
}

bool OpenDocumentTextHandler::isHiddenStyle(const XmlAttributes& attributes, std::string_view ns) const
{
    // Quick exit for the common document with no hiding styles.
    if (m_hiddenStyles.empty())
        return false;
    // The style-name attribute is looked up in the same namespace as the element.
    const char* style = attributes.find(ns, "style-name"sv);
    return style && m_hiddenStyles.count(style) > 0;
}

void OpenDocumentTextHandler::startParagraph()
{
    // Start offsets and hidden flags are parallel stacks, one entry per open paragraph, so nested
    // paragraphs (for example in a cell inside a paragraph) each keep their own.
    m_paragraphStarts.push_back(m_text.size());
    m_paragraphHidden.push_back(false);
    ++m_paragraphDepth;
    // True at the start drops the paragraph's leading white space.
    m_lastWasSpace = true;
}

void OpenDocumentTextHandler::endParagraph()
{
    // The stacks are guarded, so an empty stack counts as start 0 and not hidden.
    const std::size_t start = m_paragraphStarts.empty() ? 0 : m_paragraphStarts.back();
    const bool hidden = !m_paragraphHidden.empty() && m_paragraphHidden.back();
    if (!m_paragraphStarts.empty()) {
        m_paragraphStarts.pop_back();
        m_paragraphHidden.pop_back();
    }
    --m_paragraphDepth;
    m_lastWasSpace = true;
    // Truncating to the start also removes any nested paragraphs, cells or marks written since;
    // textCut informs the story that text was cut.
    if (hidden) {
        // A hidden paragraph goes with its mark.
        m_text.truncate(start);
        m_story.textCut();
        return;
    }
    // Goes through append, so the mark is checked against the length limit before the story
    // records where it ends.
    append(kParagraphMark);
    m_story.markEndsHere();
}

void OpenDocumentTextHandler::startCell(const XmlAttributes& attributes)
{
    // Spans below 1 (for example "0") are raised to 1; the repeat count goes to the story as read.
    const std::uint32_t repeat
        = countAttribute(attributes, kTable, "number-columns-repeated"sv, 1, kMaxRepeat);
    const std::uint32_t width = std::max<std::uint32_t>(
        1, countAttribute(attributes, kTable, "number-columns-spanned"sv, 1, kMaxRepeat));
    const std::uint32_t rows = std::max<std::uint32_t>(
        1, countAttribute(attributes, kTable, "number-rows-spanned"sv, 1, kMaxRepeat));
    m_story.beginCell(width, rows, repeat);
    m_cellRepeats.push_back({ m_text.size(), repeat });
}

void OpenDocumentTextHandler::startCoveredCell(const XmlAttributes& attributes)
{
    const std::uint32_t repeat
        = countAttribute(attributes, kTable, "number-columns-repeated"sv, 1, kMaxRepeat);
    // Stops as soon as a failure is recorded, so a huge repeat count does no work after a stop.
    for (std::uint32_t i = 0; i < repeat; ++i) {
        m_story.coveredCell();
        if (stopFailure() != ReadFailure::None)
            break;
    }
}

void OpenDocumentTextHandler::endCell()
{
    // The story closes the cell first, so the copy in endRepeat includes whatever the story
    // appended for the cell's end.
    m_story.endCell();
    endRepeat(m_cellRepeats);
}

// Repeats the text of a repeated row or cell.
void OpenDocumentTextHandler::endRepeat(std::vector<Repeat>& repeats)
{
    // Pops the innermost Repeat, which belongs to the row or cell now closing.
    if (repeats.empty())
        return;
    const Repeat repeat = repeats.back();
    repeats.pop_back();
    // Nothing to copy for a count of 0 or 1, for an empty element, or once reading has stopped.
    if (repeat.count <= 1 || repeat.start >= m_text.size() || stopFailure() != ReadFailure::None)
        return;
    const std::size_t end = m_text.size();
    // Example: start 10, end 25 gives length 15; count 3 needs 2 * 15 = 30 more characters.
    const std::size_t length = end - repeat.start;
    // Weighed before anything is copied: a count times a long content may be gigabytes.
    const std::size_t maxLength = m_text.maxLength();
    // The free room is maxLength minus the current length, floored at 0 by min; with end 20 below
    // the limit, 30 more characters is refused before any copy.
    if (std::uint64_t { repeat.count - 1 } * length > maxLength - std::min(end, maxLength)) {
        refuseLength();
        return;
    }
    // One reservation, so the copies never reallocate along the way.
    m_text.reserve(end + std::size_t { repeat.count - 1 } * length);
    for (std::uint32_t i = 1; i < repeat.count; ++i)
        m_text.appendOwn(repeat.start, length);
    m_story.markEndsHere();
}

void OpenDocumentTextHandler::appendSpaces(const XmlAttributes& attributes, std::string_view ns)
{
    // The c attribute defaults to 1 and is capped at kMaxSpaceCount.
    const std::uint32_t count = countAttribute(attributes, ns, "c"sv, 1, kMaxSpaceCount);
    // Never more than one past the limit, which stops the reading.
    const std::size_t room = m_text.maxLength() + 1 - std::min(m_text.size(), m_text.maxLength() + 1);
    m_text.appendRepeated(u' ', std::min<std::size_t>(count, room));
    // Explicit spaces do not count as collapsible white space, so white space after them still
    // becomes one space.
    m_lastWasSpace = false;
    checkLength();
}

void OpenDocumentTextHandler::endElement()
{
    // Guards against an end tag with no matching start.
    if (m_stack.empty())
        return;
    const Kind kind = m_stack.back();
    m_stack.pop_back();
    switch (kind) {
    case LeftOut:
        --m_leftOutDepth;
        break;
    case TextBody:
        --m_textBodyDepth;
        break;
    case Paragraph:
        endParagraph();
        break;
    case Cell:
        endCell();
        break;
    case Row:
        m_story.endRow();
        endRepeat(m_rowRepeats);
        break;
    case Table:
        m_story.endTable();
        break;
    case Style:
        m_styleName.clear();
        break;
    default:
        break;
    }
}

// Inside a paragraph, every run of white space (space, tab, line end) is one space, and white space
// at the paragraph's start is none. The XML layer hands over well-formed UTF-8 in whole characters.
void OpenDocumentTextHandler::characters(const char* data, int length)
{
    // Text outside a kept paragraph, or inside a left-out region, is dropped.
    if (m_paragraphDepth <= 0 || m_leftOutDepth > 0)
        return;
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    const auto* end = in + length;
    while (in < end) {
        const unsigned c = *in;
        if (c < 0x80) {
            ++in;
            // Each run of ASCII white space becomes one space, and none at a paragraph's start; "a
            // \n\t b" gives "a b".
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (!m_lastWasSpace)
                    m_text.append(u' ');
                m_lastWasSpace = true;
                continue;
            }
            m_text.append(static_cast<char16_t>(c));
        } else {
            // A multibyte character is decoded whole; a non-positive length ends the chunk rather
            // than reading past `end`.
            const int n = utf8::sequenceLength(in, end);
            if (n <= 0)
                break; // cannot come from the XML layer; drop it rather than read past the end
            appendCharacter(utf8::codePoint(in, n));
            in += n;
        }
        // Any non-white character reopens collapsing, so the next white-space run adds one space.
        m_lastWasSpace = false;
    }
    // The limit is checked once per chunk rather than once per character.
    checkLength();
}

void OpenDocumentTextHandler::appendCharacter(char32_t c)
{
    // The soft hyphen and the non-breaking hyphen become Word's own marks for them; every other
    // character is appended as it is.
    if (c == 0xAD)
        m_text.append(kOptionalHyphen);
    else if (c == 0x2011)
        m_text.append(kNonBreakingHyphen);
    else
        m_text.appendCharacter(c);
}

void OpenDocumentTextHandler::append(char16_t c)
{
    // Used for the marks, including those the story appends through the constructor's callback, so
    // each one is checked against the limit.
    m_text.append(c);
    checkLength();
}

void OpenDocumentTextHandler::checkLength()
{
    if (m_text.overLimit())
        refuseLength();
}

void OpenDocumentTextHandler::refuseLength()
{
    // Zeroing the paragraph depth makes characters drop everything that comes after the stop.
    m_paragraphDepth = 0;
    stop(ReadFailure::Damaged, m_text.limitMessage());
}

QString OpenDocumentTextHandler::finish()
{
    return m_text.finish();
}

} // namespace lexomira::documents
