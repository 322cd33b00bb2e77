/*
 * Turns an HTML page into Word-style text by streaming it through libxml2's push HTML parser.
 * readHtmlDocument reads the source in chunks. A PageDecoder, built once from the head of the
 * first chunk, converts each chunk to UTF-8, and the parser's SAX callbacks pass element starts,
 * ends and text to a single HtmlTextBuilder. The builder keeps one Kind per open element, so each
 * end undoes what its start did. Counters for skipped, preformatted and space-run content decide
 * which characters reach the WordTextBuilder, and WordStory receives the table, row, cell and
 * paragraph-mark events. A failure recorded by the builder stops the parser through the shared
 * context pointer and makes the read return an error.
 */
#include "documents/html/HtmlReader.h"
#include "documents/text/WordTextMarks.h"

#include "documents/container/ByteSource.h"
#include "documents/text/CodePages.h"
#include "documents/text/WordStory.h"
#include "documents/text/WordTextBuilder.h"
#include "text/Utf8.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lexomira::documents {

namespace {

using namespace std::string_view_literals;

// The read unit: each chunk is decoded on its own and pushed to the parser before the next one is
// read.
constexpr std::size_t kChunkSize = 64 * 1024;
// Only the first bytes of the first chunk, up to this many, are examined for a byte order mark or
// a declared character set.
constexpr std::size_t kHeadSize = 4096;
// Caps the tabs one span may produce, so mso-tab-count:99999 appends 100 tabs.
constexpr int kMaxTabCount = 100;

// Elements whose content is never shown as text: the head, scripts, styles, deleted revisions,
// embedded objects, and Word's placeholder for an empty paragraph (o:p).
constexpr std::string_view kSkippedElements[] = {
    "head"sv,
    "title"sv,
    "script"sv,
    "style"sv,
    "noscript"sv,
    "template"sv,
    "xml"sv,
    "del"sv,
    "o:p"sv,
    "object"sv,
    "applet"sv,
    "iframe"sv,
    "svg"sv,
    "math"sv,
};
// Each of these ends with a paragraph mark, even when it holds no text.
constexpr std::string_view kParagraphElements[] = {
    "p"sv,
    "h1"sv,
    "h2"sv,
    "h3"sv,
    "h4"sv,
    "h5"sv,
    "h6"sv,
    "li"sv,
    "dt"sv,
    "dd"sv,
    "caption"sv,
    "address"sv,
};
// These end any paragraph text in progress, both where they open and where they close.
constexpr std::string_view kBlockElements[] = {
    "body"sv,
    "div"sv,
    "blockquote"sv,
    "center"sv,
    "ul"sv,
    "ol"sv,
    "dl"sv,
    "form"sv,
    "fieldset"sv,
    "section"sv,
    "article"sv,
    "header"sv,
    "footer"sv,
    "nav"sv,
    "aside"sv,
    "main"sv,
    "figure"sv,
    "figcaption"sv,
    "hr"sv,
    "thead"sv,
    "tbody"sv,
    "tfoot"sv,
    "menu"sv,
    "dir"sv,
};
// Inline styles Word writes on content that is only there for browsers or that is not main text:
// list numbers, hidden text, the picture fallback of shapes, notes, comments, headers and footers.
constexpr std::string_view kSkippingStyles[] = {
    "display:none"sv,
    "mso-hide:all"sv,
    "mso-list:ignore"sv,
    "mso-ignore:vglayout"sv,
    "mso-element:footnote"sv,
    "mso-element:endnote"sv,
    "mso-element:comment"sv,
    "mso-element:header"sv,
    "mso-element:footer"sv,
    "mso-footnote-id"sv,
    "mso-endnote-id"sv,
    "mso-comment-reference"sv,
    "mso-special-character:comment"sv,
};
// Compared against the compacted class value, so capital letters and white space in the attribute
// do not matter.
constexpr std::string_view kSkippingClasses[] = { "msocomanchor"sv, "msocomtxt"sv, "msocomoff"sv };

// An exact, case-sensitive comparison against every entry.
template <std::size_t N> bool isOneOf(std::string_view value, const std::string_view (&names)[N])
{
    return std::find(std::begin(names), std::end(names), value) != std::end(names);
}

// An attribute value lower-cased with its white space removed, so "Display: None" matches "display:none".
std::string compact(const char* value)
{
    std::string out;
    for (const char* p = value; *p; ++p) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f')
            continue;
        // Only ASCII letters are lower-cased; other bytes pass unchanged, so UTF-8 sequences in
        // the value survive.
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

// The largest colspan or rowspan taken as given.
constexpr std::uint32_t kMaxSpan = 10000;

// A colspan or rowspan value: its leading digits, at most kMaxSpan.
std::uint32_t spanValue(const char* value)
{
    std::uint32_t n = 0;
    // Stops at the first non-digit: "3px" gives 3, and "" or "x" gives 0, which the callers raise
    // to 1.
    for (const char* p = value; *p >= '0' && *p <= '9'; ++p)
        n = std::min<std::uint32_t>(n * 10 + static_cast<std::uint32_t>(*p - '0'), kMaxSpan);
    return n;
}

// Collects the text of one page from the SAX events. Its start and end calls must pair up, because
// end pops the Kind that start pushed.
class HtmlTextBuilder {
public:
    // Takes the address of the context pointer because the builder exists before the context does;
    // fail reads it only while parsing. m_text is declared before m_story, so it is built before
    // the story receives it, and the story's marks go through append, which applies skipping and
    // the length limit.
    explicit HtmlTextBuilder(htmlParserCtxtPtr* context)
        : m_context(context)
        , m_story(m_text, [this](char16_t mark) { append(mark); })
    {
    }

    void start(std::string_view name, const xmlChar** attributes);
    void end();
    void characters(const char* data, int length);
    QString finish();

    bool failed() const { return !m_failure.isEmpty(); }
    const QString& failure() const { return m_failure; }

private:
    // One Kind is pushed per open element; its value tells end which counter to undo or which
    // story call to close.
    enum class Kind : std::uint8_t { Other, Skip, Paragraph, Pre, Block, Table, Cell, Row, SpaceRun };

    void startCell();
    void endRow();

    Kind startKind(std::string_view name, const xmlChar** attributes);
    void text(const char* data, std::size_t length);
    void appendCharacter(char32_t c);
    void append(char16_t c);
    void endParagraph();
    void flushParagraph();
    void endCell();
    void fail(const QString& why);
    void flushPendingLessThan();

    htmlParserCtxtPtr* m_context;
    WordTextBuilder m_text;
    WordStory m_story;
    // Parallel to the parser's open elements; its size is also the nesting depth checked against
    // HtmlLimits::kMaxDepth.
    std::vector<Kind> m_stack;
    // The text length at the start of each open paragraph element, used by end to recognise an
    // empty paragraph.
    std::vector<std::size_t> m_paragraphElementStarts;
    std::uint32_t m_cellColumns = 1; // colspan and rowspan of the cell being started
    std::uint32_t m_cellRows = 1;
    std::size_t m_paragraphStart = 0; // text length where the current paragraph began
    // Number of open Skip elements; nothing reaches the text while it is above zero.
    std::size_t m_skipDepth = 0;
    int m_preDepth = 0;
    int m_spaceRunDepth = 0;
    // Starts as true, so white space at the very start of the page is dropped.
    bool m_lastWasSpace = true;
    bool m_pendingLessThan = false; // a "<" that may open one of Word's downlevel-revealed markers
    bool m_downlevel = false; // inside <![if ...]> ... <![endif]>: content for other browsers
    QString m_failure;
};

void HtmlTextBuilder::start(std::string_view name, const xmlChar** attributes)
{
    // A "<" held from earlier text belongs before this tag, so it is written first.
    flushPendingLessThan();
    if (failed())
        return;
    if (m_stack.size() >= HtmlLimits::kMaxDepth) {
        fail(QStringLiteral("elements nested deeper than %1 levels").arg(HtmlLimits::kMaxDepth));
        return;
    }
    // Inside skipped or downlevel content every element counts as Skip without being classified,
    // so its br, tab or cell attributes have no effect.
    if (m_skipDepth > 0 || m_downlevel) {
        ++m_skipDepth;
        m_stack.push_back(Kind::Skip);
        return;
    }
    const Kind kind = startKind(name, attributes);
    switch (kind) {
    case Kind::Skip:
        ++m_skipDepth;
        break;
    case Kind::Paragraph:
        flushParagraph();
        // Records where this element's text begins, so end can tell whether it stayed empty.
        m_paragraphElementStarts.push_back(m_text.size());
        break;
    case Kind::Pre:
        flushParagraph();
        ++m_preDepth;
        break;
    case Kind::Block:
    case Kind::Table:
        flushParagraph();
        m_story.beginTable();
        break;
    case Kind::Row:
        flushParagraph();
        m_story.beginRow();
        break;
    // startKind has just set m_cellColumns and m_cellRows from this cell's attributes.
    case Kind::Cell:
        flushParagraph();
        startCell();
        break;
    case Kind::SpaceRun:
        ++m_spaceRunDepth;
        break;
    case Kind::Other:
        break;
    }
    // Pushed for every kind, Other included, so every end finds its own entry.
    m_stack.push_back(kind);
}

// Classifies an element and, for br and tab spans, also appends the break or tabs itself, before
// start has raised any skip depth.
HtmlTextBuilder::Kind HtmlTextBuilder::startKind(std::string_view name, const xmlChar** attributes)
{
    if (isOneOf(name, kSkippedElements) || name.substr(0, 2) == "v:"sv)
        return Kind::Skip;
    std::string style;
    // The attributes come as name/value pairs ending at a null name; a null array means none.
    for (const xmlChar** a = attributes; a && a[0]; a += 2) {
        const auto* attribute = reinterpret_cast<const char*>(a[0]);
        const auto* value = reinterpret_cast<const char*>(a[1]);
        if (!value)
            continue;
        if (std::strcmp(attribute, "style") == 0) {
            // Only the last style attribute is kept.
            style = compact(value);
        } else if (std::strcmp(attribute, "class") == 0) {
            // The whole class value must match, so "MsoComTxt" is skipped but "x msocomtxt" is
            // not.
            if (isOneOf(compact(value), kSkippingClasses))
                return Kind::Skip;
        }
    }
    // Substring search: "color:red;display:none" matches "display:none".
    for (std::string_view skipping : kSkippingStyles)
        if (style.find(skipping) != std::string::npos)
            return Kind::Skip;
    if (name == "br"sv) {
        // A break type chosen from the style: page-break-before:always gives kPageBreak,
        // mso-column-break-before:always gives kColumnBreak, and anything else gives kLineBreak.
        // White space after it is then dropped.
        append(style.find("page-break-before:always") != std::string::npos          ? kPageBreak
                : style.find("mso-column-break-before:always") != std::string::npos ? kColumnBreak
                                                                                    : kLineBreak);
        m_lastWasSpace = true;
        return Kind::Other;
    }
    // Word writes a tab as a span of spaces marked with its tab count.
    if (const auto at = style.find("mso-tab-count:"); at != std::string::npos) {
        int count = 0;
        // i starts just past the 14 characters of "mso-tab-count:". "mso-tab-count:2" appends two
        // tabs, and a key with no digits still appends one.
        for (std::size_t i = at + 14; i < style.size() && style[i] >= '0' && style[i] <= '9'; ++i)
            count = std::min(kMaxTabCount, count * 10 + (style[i] - '0'));
        for (int i = 0; i < std::max(count, 1); ++i)
            append(kTab);
        m_lastWasSpace = false;
        // Skip drops the span's placeholder spaces, since the tabs already stand for them.
        return Kind::Skip;
    }
    if (isOneOf(name, kParagraphElements))
        return Kind::Paragraph;
    if (name == "pre"sv || name == "listing"sv || name == "xmp"sv)
        return Kind::Pre;
    if (isOneOf(name, kBlockElements))
        return Kind::Block;
    if (name == "table"sv)
        return Kind::Table;
    if (name == "td"sv || name == "th"sv) {
        // Spans are reset for every cell; colspan="0" and unreadable values become 1.
        m_cellColumns = 1;
        m_cellRows = 1;
        for (const xmlChar** a = attributes; a && a[0]; a += 2) {
            const auto* attribute = reinterpret_cast<const char*>(a[0]);
            const auto* value = reinterpret_cast<const char*>(a[1]);
            if (value && std::strcmp(attribute, "colspan") == 0)
                m_cellColumns = std::max<std::uint32_t>(1, spanValue(value));
            else if (value && std::strcmp(attribute, "rowspan") == 0)
                m_cellRows = std::max<std::uint32_t>(1, spanValue(value));
        }
        return Kind::Cell;
    }
    if (name == "tr"sv)
        return Kind::Row;
    if (style.find("mso-spacerun:yes") != std::string::npos)
        return Kind::SpaceRun;
    return Kind::Other;
}

void HtmlTextBuilder::end()
{
    flushPendingLessThan();
    // An end that arrives with nothing on the stack, or after a failure, is ignored.
    if (m_stack.empty() || failed())
        return;
    const Kind kind = m_stack.back();
    m_stack.pop_back();
    switch (kind) {
    case Kind::Skip:
        --m_skipDepth;
        break;
    case Kind::Paragraph: {
        const std::size_t start = m_paragraphElementStarts.back();
        m_paragraphElementStarts.pop_back();
        // An empty paragraph is one too; one whose text ended in a nested block already has its mark.
        if (m_text.size() > m_paragraphStart || m_text.size() == start)
            endParagraph();
        break;
    }
    case Kind::Pre:
        flushParagraph();
        --m_preDepth;
        break;
    case Kind::Block:
        flushParagraph();
        break;
    case Kind::Table:
        flushParagraph();
        m_story.endTable();
        break;
    case Kind::Cell:
        endCell();
        break;
    case Kind::Row:
        endRow();
        break;
    case Kind::SpaceRun:
        --m_spaceRunDepth;
        break;
    case Kind::Other:
        break;
    }
}

// HTML leaves out the cells that cells spanning rows cover; Word keeps an empty, merged one for each.
void HtmlTextBuilder::startCell()
{
    // When mergedCellsHere returns true, the paragraph start moves to the current length, so text
    // written before this point is not taken as the new cell's paragraph text.
    if (m_story.mergedCellsHere())
        m_paragraphStart = m_text.size();
    m_story.beginCell(m_cellColumns, m_cellRows);
}

void HtmlTextBuilder::endRow()
{
    // Pending text is marked first, so it ends inside the last real cell, before the covered cells
    // at the row's end and the row end itself are written.
    flushParagraph();
    m_story.mergedCellsToRowEnd();
    m_story.endRow();
    // Reset after the story's marks so they do not count as text of a next paragraph; white space
    // at the start of the next row is dropped.
    m_paragraphStart = m_text.size();
    m_lastWasSpace = true;
}

void HtmlTextBuilder::endCell()
{
    // The cell's last paragraph is marked before the cell end, and text in the next cell starts a
    // new paragraph with leading spaces dropped.
    flushParagraph();
    m_story.endCell();
    m_paragraphStart = m_text.size();
    m_lastWasSpace = true;
}

// libxml2 hands over a "<" that opens no tag as text of its own; Word's downlevel-revealed
// conditionals ("<![if !supportLists]>" ... "<![endif]>") arrive that way.
void HtmlTextBuilder::characters(const char* data, int length)
{
    if (failed() || length <= 0)
        return;
    std::string_view chunk(data, static_cast<std::size_t>(length));
    // A lone "<" is held until the next chunk shows whether it opens "![if" or "![endif]>".
    if (chunk == "<"sv) {
        flushPendingLessThan();
        m_pendingLessThan = true;
        return;
    }
    // A marker arrives either after a held "<" or as one chunk that itself begins with "<![".
    if (m_pendingLessThan || chunk.substr(0, 3) == "<!["sv) {
        const bool hadLessThan = m_pendingLessThan;
        m_pendingLessThan = false;
        const std::string_view rest = hadLessThan ? chunk : chunk.substr(1);
        // "<![if !supportLists]>1." enters downlevel mode and leaves "1.", which text then drops
        // because m_downlevel is set.
        if (rest.substr(0, 4) == "![if"sv) {
            const auto close = rest.find("]>"sv);
            if (close != std::string_view::npos) {
                m_downlevel = true;
                chunk = rest.substr(close + 2);
            }
        } else if (rest.substr(0, 9) == "![endif]>"sv) {
            m_downlevel = false;
            chunk = rest.substr(9);
        } else if (hadLessThan) {
            text("<", 1);
        }
    }
    text(chunk.data(), chunk.size());
}

void HtmlTextBuilder::flushPendingLessThan()
{
    if (m_pendingLessThan) {
        m_pendingLessThan = false;
        text("<", 1);
    }
}

void HtmlTextBuilder::text(const char* data, std::size_t length)
{
    // Skipped and downlevel content is dropped before decoding.
    if (m_skipDepth > 0 || m_downlevel || failed())
        return;
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    const auto* end = in + length;
    // Decoded one code point at a time; the length limit is checked once, after the whole chunk.
    while (in < end)
        appendCharacter(utf8::next(in, end));
    if (m_text.overLimit())
        fail(m_text.limitMessage());
}

// White space collapses to one space and vanishes at a paragraph's start, except in preformatted text.
void HtmlTextBuilder::appendCharacter(char32_t c)
{
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
    // In preformatted text "\n" ends a paragraph, "\r" is dropped so CRLF gives one paragraph, a
    // tab becomes kTab, and other spaces stay as they are.
    if (m_preDepth > 0 && space) {
        if (c == '\n')
            endParagraph();
        else if (c != '\r')
            m_text.append(c == '\t' ? kTab : u' ');
        return;
    }
    if (space) {
        // "a \n  b" becomes "a b": only the first white-space character after text writes a space.
        if (!m_lastWasSpace)
            m_text.append(u' ');
        m_lastWasSpace = true;
        return;
    }
    m_lastWasSpace = false;
    // A no-break space outside a space run stays a no-break space through the last branch.
    if (c == 0xA0 && m_spaceRunDepth > 0) {
        m_text.append(u' '); // Word's runs of several spaces: no-break spaces only for browsers
    } else if (c == 0xAD) {
        m_text.append(kOptionalHyphen);
    } else if (c == 0x2011) {
        m_text.append(kNonBreakingHyphen);
    } else if (c >= 0x20) { // other control characters are not text
        m_text.appendCharacter(c);
    }
}

// The path for marks, breaks and tabs: dropped inside skipped or downlevel content, and a failure
// once the text is over its limit.
void HtmlTextBuilder::append(char16_t c)
{
    if (m_skipDepth > 0 || m_downlevel)
        return;
    m_text.append(c);
    if (m_text.overLimit())
        fail(m_text.limitMessage());
}

void HtmlTextBuilder::endParagraph()
{
    // Trailing spaces are trimmed only back to this paragraph's start, never into earlier text.
    while (m_text.size() > m_paragraphStart && m_text.back() == u' ')
        m_text.popBack();
    append(kParagraphMark);
    // Told after the mark is appended, so the story sees the mark's position as the paragraph end.
    m_story.markEndsHere();
    m_paragraphStart = m_text.size();
    m_lastWasSpace = true;
}

void HtmlTextBuilder::flushParagraph()
{
    // Only when text has been written since the paragraph start, so block elements that follow
    // each other make no empty paragraphs.
    if (m_text.size() > m_paragraphStart)
        endParagraph();
}

void HtmlTextBuilder::fail(const QString& why)
{
    // The first reason is kept, and the parser is stopped only once.
    if (failed())
        return;
    m_failure = why;
    xmlStopParser(*m_context);
}

QString HtmlTextBuilder::finish()
{
    // The held "<" goes before the last paragraph's mark.
    flushPendingLessThan();
    flushParagraph();
    return m_text.finish();
}

void onStart(void* user, const xmlChar* name, const xmlChar** attributes)
{
    // user is the builder given to htmlCreatePushParserCtxt; the three callbacks below only
    // forward to it.
    static_cast<HtmlTextBuilder*>(user)->start(reinterpret_cast<const char*>(name), attributes);
}

void onEnd(void* user, const xmlChar*)
{
    static_cast<HtmlTextBuilder*>(user)->end();
}

void onCharacters(void* user, const xmlChar* data, int length)
{
    static_cast<HtmlTextBuilder*>(user)->characters(reinterpret_cast<const char*>(data), length);
}

// Broken markup is the normal case for HTML; libxml2 recovers and the messages go nowhere.
void onMessage(void*, const char*, ...)
{
}

void initialiseLibxml()
{
    // call_once runs xmlInitParser once per process, even when several threads read pages at the
    // same time.
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

struct ContextDeleter {
    // Frees any document the parser built, then the context itself.
    void operator()(htmlParserCtxtPtr context) const
    {
        if (context->myDoc)
            xmlFreeDoc(context->myDoc);
        htmlFreeParserCtxt(context);
    }
};

// The character set a page declares in its first bytes (a meta tag or an XML declaration), lower-cased.
QByteArray declaredCharset(const QByteArray& head)
{
    const QByteArray lower = head.toLower();
    // "charset=" is looked for before "encoding=", and only its first occurrence: <meta
    // charset="UTF-8"> gives "utf-8".
    for (const char* key : { "charset=", "encoding=" }) {
        qsizetype at = lower.indexOf(key);
        if (at < 0)
            continue;
        at += static_cast<qsizetype>(std::strlen(key));
        // Skips the opening quotes and spaces after the key.
        while (at < lower.size() && (lower[at] == '"' || lower[at] == '\'' || lower[at] == ' '))
            ++at;
        qsizetype end = at;
        while (end < lower.size()
            && (std::isalnum(static_cast<unsigned char>(lower[end])) || lower[end] == '-' || lower[end] == '_'
                || lower[end] == ':' || lower[end] == '.'))
            ++end;
        // A key followed by no name falls through to the next key.
        if (end > at)
            return lower.mid(at, end - at);
    }
    return {};
}

// Turns the page's bytes into UTF-8 for libxml2, which is told to ignore the page's own declaration:
// a byte order mark decides first, then the declared character set, then whether the start is
// UTF-8. Windows-1252 (which also stands for the Latin-1 and ASCII labels, as browsers read them)
// is decoded here so that its five unassigned bytes cannot stop the parse, and Windows' other
// single-byte code pages through the code-page module, as in the other readers; other character sets
// go through Qt's decoders. Bytes a decoder cannot map become U+FFFD instead of ending the text.
class PageDecoder {
public:
    // Chooses the decoding once: a byte order mark first, then a Windows-1252 label, then a
    // Windows single-byte code page, then a Qt decoder for the declared name, and otherwise UTF-8
    // or Windows-1252 depending on whether the head is valid UTF-8.
    explicit PageDecoder(const QByteArray& head)
    {
        if (head.startsWith("\xEF\xBB\xBF")) {
            m_decoder = QStringDecoder(QStringDecoder::Utf8);
            return;
        }
        if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
            m_decoder = QStringDecoder(
                head.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
            return;
        }
        const QByteArray charset = declaredCharset(head);
        static const char* const kWindows1252Labels[] = {
            "windows-1252",
            "cp1252",
            "x-cp1252",
            "iso-8859-1",
            "iso8859-1",
            "latin1",
            "l1",
            "us-ascii",
            "ascii",
            "iso_8859-1",
            "ansi_x3.4-1968",
        };
        for (const char* label : kWindows1252Labels) {
            // Labels are matched exactly, after the lower-casing done by declaredCharset.
            if (charset == label) {
                m_windows1252 = true;
                return;
            }
        }
        // "windows-1251" is 12 characters; mid(8) gives "1251", the number passed to
        // singleByteTable. When there is no table, the next steps run.
        if (charset.startsWith("windows-125") && charset.size() == 12) {
            // Windows' own single-byte code pages: decoded as every reader decodes them.
            m_table = m_codePages.singleByteTable(charset.mid(8).toInt());
            if (m_table)
                return;
        }
        if (!charset.isEmpty() && charset != "utf-8" && charset != "utf8") {
            // A name Qt does not know gives an invalid decoder and falls through to the last step,
            // where a declared name means UTF-8.
            m_decoder = QStringDecoder(charset.constData());
            if (m_decoder.isValid())
                return;
        }
        if (charset.isEmpty()
            && !utf8::isValid(head.constData(), static_cast<std::size_t>(head.size()), true))
            m_windows1252 = true;
        else
            m_decoder = QStringDecoder(QStringDecoder::Utf8);
    }

    // Called once per chunk. The table and Windows-1252 paths map each byte by itself, and the
    // QStringDecoder keeps its state between calls, so a multi-byte character split across two
    // chunks still decodes.
    QByteArray toUtf8(const char* data, std::size_t length)
    {
        if (m_table) {
            QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
            for (std::size_t i = 0; i < length; ++i)
                text[static_cast<qsizetype>(i)] = QChar(m_table[static_cast<unsigned char>(data[i])]);
            return text.toUtf8();
        }
        if (!m_windows1252)
            return QString(m_decoder.decode(QByteArrayView(data, static_cast<qsizetype>(length)))).toUtf8();
        QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
        for (std::size_t i = 0; i < length; ++i)
            text[static_cast<qsizetype>(i)] = QChar(fromWindows1252(static_cast<unsigned char>(data[i])));
        return text.toUtf8();
    }

private:
    bool m_windows1252 = false;
    CodePageDecoder m_codePages;
    const char16_t* m_table = nullptr; // a Windows single-byte code page's, when the page declares one
    QStringDecoder m_decoder;
};

} // namespace

DocumentText readHtmlDocument(const ByteSource& source)
{
    initialiseLibxml();
    htmlSAXHandler sax;
    // A zeroed handler leaves every callback not set below null.
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = &onStart;
    sax.endElement = &onEnd;
    sax.characters = &onCharacters;
    // Ignorable white space and CDATA go through the same text path as ordinary characters.
    sax.ignorableWhitespace = &onCharacters;
    sax.cdataBlock = &onCharacters;
    sax.warning = &onMessage;
    sax.error = &onMessage;
    sax.fatalError = &onMessage;

    htmlParserCtxtPtr rawContext = nullptr;
    // The builder gets the address of rawContext before it is set, so that fail can later stop the
    // parser.
    HtmlTextBuilder builder(&rawContext);
    // The declared encoding is UTF-8 because every chunk is converted to UTF-8 before parsing.
    rawContext = htmlCreatePushParserCtxt(&sax, &builder, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    if (!rawContext)
        return DocumentText::error(ReadFailure::Unreadable, QStringLiteral("HTML document: out of memory"));
    // From here the unique_ptr frees the context on every return.
    const std::unique_ptr<htmlParserCtxt, ContextDeleter> context(rawContext);
    htmlCtxtUseOptions(
        rawContext, HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_NOIMPLIED | HTML_PARSE_IGNORE_ENC);

    std::vector<char> buffer(kChunkSize);
    std::unique_ptr<PageDecoder> decoder;
    const std::uint64_t size = source.size();
    // Reading stops as soon as the builder fails, for example on nesting depth or text length.
    for (std::uint64_t offset = 0; offset < size && !builder.failed();) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, size - offset));
        if (!source.readAt(offset, buffer.data(), length))
            return DocumentText::error(ReadFailure::Unreadable, QStringLiteral("HTML document: read error"));
        if (!decoder)
            decoder = std::make_unique<PageDecoder>(
                QByteArray(buffer.data(), static_cast<qsizetype>(std::min(length, kHeadSize))));
        const QByteArray utf8 = decoder->toUtf8(buffer.data(), length);
        htmlParseChunk(rawContext, utf8.constData(), static_cast<int>(utf8.size()), 0);
        offset += length;
    }
    if (!builder.failed())
        htmlParseChunk(rawContext, nullptr, 0, 1);
    if (builder.failed())
        return DocumentText::error(
            ReadFailure::Damaged, QStringLiteral("HTML document: ") + builder.failure());
    return DocumentText::success(builder.finish());
}

} // namespace lexomira::documents
