#include "documents/rtf/RtfReader.h"
#include "documents/text/WordTextMarks.h"

#include "documents/container/ByteSource.h"
#include "documents/rtf/RtfTokenizer.h"
#include "documents/text/CodePages.h"
#include "documents/text/WordStory.h"
#include "documents/text/WordTextBuilder.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lexomira::documents {

namespace {

enum class Action : std::uint8_t {
    Character, // appends `value`
    Paragraph, // a paragraph mark
    Section, // a section mark: 12, as Word's text shows it
    CellOrRowEnd, // 13 7
    NothingVisible, // a reference mark or an automatic character Word's text does not hold
    Skip, // a destination that is not body text
    Keep, // a destination whose text is body text, even after \*
    FontTable,
    Font,
    FontCharset,
    FontCodePage,
    DefaultFont,
    AnsiCodePage,
    CharacterSet, // \ansi \mac \pc \pca: `value` is the code page
    Unicode,
    UnicodeSkipCount,
    Hidden,
    Deleted,
    Plain,
    UnicodePair, // \upr: an ANSI group followed by its \ud twin
    UnicodeTwin, // \ud
    NestedTableProperties,
    Stylesheet,
    CharacterStyle, // \csN: in the style sheet it defines style N, in the text it applies it
    ParagraphStyle, // \sN \dsN \tsN: in the style sheet, a style that is not a character style
    BasedOn,
};

struct Keyword {
    std::string_view word;
    Action action;
    std::uint16_t value = 0;
};

// Sorted by word for binary search.
constexpr Keyword kKeywords[] = {
    { "aftncn", Action::Skip },
    { "aftnsep", Action::Skip },
    { "aftnsepc", Action::Skip },
    { "annotation", Action::Skip },
    { "ansi", Action::CharacterSet, 1252 },
    { "ansicpg", Action::AnsiCodePage },
    { "atnauthor", Action::Skip },
    { "atndate", Action::Skip },
    { "atnicn", Action::Skip },
    { "atnid", Action::Skip },
    { "atnparent", Action::Skip },
    { "atnref", Action::Skip },
    { "atntime", Action::Skip },
    { "atrfend", Action::Skip },
    { "atrfstart", Action::Skip },
    { "author", Action::Skip },
    { "background", Action::Skip },
    { "bkmkend", Action::Skip },
    { "bkmkstart", Action::Skip },
    { "blipuid", Action::Skip },
    { "bullet", Action::Character, 0x2022 },
    { "buptim", Action::Skip },
    { "category", Action::Skip },
    { "cell", Action::CellOrRowEnd },
    { "chatn", Action::NothingVisible },
    { "chdate", Action::NothingVisible },
    { "chdpa", Action::NothingVisible },
    { "chdpl", Action::NothingVisible },
    { "chftn", Action::NothingVisible },
    { "chftnsep", Action::NothingVisible },
    { "chftnsepc", Action::NothingVisible },
    { "chpgn", Action::NothingVisible },
    { "chtime", Action::NothingVisible },
    { "colorschememapping", Action::Skip },
    { "colortbl", Action::Skip },
    { "column", Action::Character, 14 },
    { "comment", Action::Skip },
    { "company", Action::Skip },
    { "cpg", Action::FontCodePage },
    { "creatim", Action::Skip },
    { "cs", Action::CharacterStyle },
    { "datafield", Action::Skip },
    { "datastore", Action::Skip },
    { "deff", Action::DefaultFont },
    { "deleted", Action::Deleted },
    { "do", Action::Skip },
    { "doccomm", Action::Skip },
    { "docvar", Action::Skip },
    { "ds", Action::ParagraphStyle },
    { "emdash", Action::Character, 0x2014 },
    { "emspace", Action::Character, 0x2003 },
    { "endash", Action::Character, 0x2013 },
    { "enspace", Action::Character, 0x2002 },
    { "f", Action::Font },
    { "falt", Action::Skip },
    { "fchars", Action::Skip },
    { "fcharset", Action::FontCharset },
    { "filetbl", Action::Skip },
    { "fldinst", Action::Skip },
    { "fldrslt", Action::Keep },
    { "fontemb", Action::Skip },
    { "fontfile", Action::Skip },
    { "fonttbl", Action::FontTable },
    { "footer", Action::Skip },
    { "footerf", Action::Skip },
    { "footerl", Action::Skip },
    { "footerr", Action::Skip },
    { "footnote", Action::Skip },
    { "formfield", Action::Skip },
    { "ftncn", Action::Skip },
    { "ftnsep", Action::Skip },
    { "ftnsepc", Action::Skip },
    { "generator", Action::Skip },
    { "header", Action::Skip },
    { "headerf", Action::Skip },
    { "headerl", Action::Skip },
    { "headerr", Action::Skip },
    { "hl", Action::Skip },
    { "hlfr", Action::Skip },
    { "hlloc", Action::Skip },
    { "hlsrc", Action::Skip },
    { "info", Action::Skip },
    { "keycode", Action::Skip },
    { "keywords", Action::Skip },
    { "latentstyles", Action::Skip },
    { "lchars", Action::Skip },
    { "ldblquote", Action::Character, 0x201C },
    { "levelnumbers", Action::Skip },
    { "leveltext", Action::Skip },
    { "line", Action::Character, 11 },
    { "listname", Action::Skip },
    { "listoverridetable", Action::Skip },
    { "listpicture", Action::Skip },
    { "listtable", Action::Skip },
    { "listtext", Action::Skip },
    { "lquote", Action::Character, 0x2018 },
    { "ltrmark", Action::Character, 0x200E },
    { "mac", Action::CharacterSet, 10000 },
    { "manager", Action::Skip },
    { "mmathPr", Action::Skip },
    { "nestcell", Action::CellOrRowEnd },
    { "nestrow", Action::CellOrRowEnd },
    { "nesttableprops", Action::NestedTableProperties },
    { "nextfile", Action::Skip },
    { "nonesttables", Action::Skip },
    { "nonshppict", Action::Skip },
    { "objalias", Action::Skip },
    { "objclass", Action::Skip },
    { "objdata", Action::Skip },
    { "objname", Action::Skip },
    { "objsect", Action::Skip },
    { "objtime", Action::Skip },
    { "operator", Action::Skip },
    { "page", Action::Character, 12 },
    { "panose", Action::Skip },
    { "par", Action::Paragraph },
    { "pc", Action::CharacterSet, 437 },
    { "pca", Action::CharacterSet, 850 },
    { "pgdsctbl", Action::Skip },
    { "pgptbl", Action::Skip },
    { "picprop", Action::Skip },
    { "pict", Action::Skip },
    { "plain", Action::Plain },
    { "pn", Action::Skip },
    { "pntext", Action::Skip },
    { "printim", Action::Skip },
    { "private", Action::Skip },
    { "protusertbl", Action::Skip },
    { "qmspace", Action::Character, 0x2005 },
    { "rdblquote", Action::Character, 0x201D },
    { "result", Action::Keep },
    { "revtbl", Action::Skip },
    { "revtim", Action::Skip },
    { "row", Action::CellOrRowEnd },
    { "rquote", Action::Character, 0x2019 },
    { "rsidtbl", Action::Skip },
    { "rtlmark", Action::Character, 0x200F },
    { "s", Action::ParagraphStyle },
    { "sbasedon", Action::BasedOn },
    { "sect", Action::Section },
    { "shp", Action::Skip },
    { "shpgrp", Action::Skip },
    { "shpinst", Action::Skip },
    { "shprslt", Action::Skip },
    { "sn", Action::Skip },
    { "sp", Action::Skip },
    { "stylesheet", Action::Stylesheet },
    { "subject", Action::Skip },
    { "sv", Action::Skip },
    { "tab", Action::Character, 9 },
    { "tc", Action::Skip },
    { "tcn", Action::Skip },
    { "template", Action::Skip },
    { "themedata", Action::Skip },
    { "title", Action::Skip },
    { "ts", Action::ParagraphStyle },
    { "txe", Action::Skip },
    { "u", Action::Unicode },
    { "uc", Action::UnicodeSkipCount },
    { "ud", Action::UnicodeTwin },
    { "upr", Action::UnicodePair },
    { "userprops", Action::Skip },
    { "v", Action::Hidden },
    { "wgrffmtfilter", Action::Skip },
    { "xe", Action::Skip },
    { "xmlnstbl", Action::Skip },
    { "zwbo", Action::Character, 0x200B },
    { "zwj", Action::Character, 0x200D },
    { "zwnbo", Action::Character, 0xFEFF },
    { "zwnj", Action::Character, 0x200C },
};

static_assert(std::is_sorted(std::begin(kKeywords), std::end(kKeywords),
    [](const Keyword& a, const Keyword& b) { return a.word < b.word; }));

const Keyword* findKeyword(std::string_view word)
{
    const auto it = std::lower_bound(std::begin(kKeywords), std::end(kKeywords), word,
        [](const Keyword& k, std::string_view w) { return k.word < w; });
    return it != std::end(kKeywords) && it->word == word ? it : nullptr;
}

// The formatting state of one open group; a group starts with a copy of its parent's.
struct Group {
    enum Flag : std::uint8_t {
        Skipped = 1, // inside a destination that is not body text
        HiddenText = 2, // \v
        DeletedText = 4, // \deleted
        InFontTable = 8,
        InUnicodePair = 16, // inside \upr: the \ud twin is read, the rest skipped
        OuterSkipped = 32, // inside \upr: whether the pair as a whole was skipped
        InStylesheet = 64,
    };
    std::int32_t font = -1; // -1: the default font
    std::int32_t unicodeSkipCount = 1;
    std::uint8_t flags = 0;
};

// A character style of the style sheet: whether it says its text is hidden, and the style it is based on.
struct CharacterStyleEntry {
    std::int8_t hidden = -1; // -1: not said
    std::int32_t basedOn = -1;
};

struct FontCodePages {
    int ofCharset = 0; // 0: the document's code page
    int explicitCodePage = 0;
};

class RtfTextReader {
public:
    // Deeper nesting than this is no document any writer makes; it is reported as damage rather
    // than followed, so the group stack stays small.
    static constexpr std::size_t kMaxDepth = 10000;
    static constexpr std::size_t kMaxCharacterStyles = 65536;

    explicit RtfTextReader(const ByteSource& source)
        : m_tokens(source)
        , m_story(m_text, [this](char16_t mark) { append(mark); })
    {
    }

    DocumentText read(std::uint64_t size);

private:
    bool canEmit() const
    {
        return (m_stack.back().flags & (Group::Skipped | Group::HiddenText | Group::DeletedText)) == 0;
    }
    bool isSkipped() const { return (m_stack.back().flags & Group::Skipped) != 0; }
    void skipGroup() { m_stack.back().flags |= Group::Skipped; }
    void append(char16_t c);
    void appendBytes(const char* data, std::size_t length);
    void flushBytes();
    int currentCodePage();
    int codePageOfFont(std::int32_t font);
    void controlWord(const RtfTokenizer::Token& token);
    void controlSymbol(char symbol);
    void unicode(std::int32_t value);
    void paragraph(char16_t mark);
    bool characterStyleHidden(std::int32_t style);
    bool followBasedOn(std::int32_t style) const;
    DocumentText damaged(const QString& detail) const;
    DocumentText finish();

    RtfTokenizer m_tokens;
    CodePageDecoder m_decoder;
    std::vector<Group> m_stack;
    WordTextBuilder m_text;
    WordStory m_story;
    std::u16string m_decoded; // scratch for double-byte runs
    std::string m_pendingBytes; // bytes awaiting decoding, all in m_pendingCodePage
    int m_pendingCodePage = 0;
    std::unordered_map<std::int32_t, FontCodePages> m_fonts;
    std::int32_t m_definingFont = -1; // the font table entry being read
    std::int32_t m_defaultFont = -1;
    std::unordered_map<std::int32_t, CharacterStyleEntry> m_characterStyles;
    std::unordered_map<std::int32_t, bool> m_resolvedStyles; // whether a style hides its text
    std::int32_t m_definingStyle = -1; // the character style entry being read, -1 for none
    std::size_t m_stylesheetDepth = 0; // group depth of the style sheet, 0 before it
    int m_ansiCodePage = kDefaultCodePage;
    bool m_cacheValid = false; // the three below belong to the current font
    std::int32_t m_cachedFont = -1;
    int m_cachedCodePage = 0;
    const char16_t* m_cachedTable = nullptr; // of m_cachedCodePage, null when it is double-byte
    std::int64_t m_fallbackLeft = 0; // units of a \u fallback still to pass over
    bool m_starPending = false; // \* seen: the next control word is skipped unless known
};

DocumentText RtfTextReader::read(std::uint64_t size)
{
    // No more characters than bytes in the usual case: room for them up front spares the copies of
    // a growing buffer. Pages never written are never touched, so this costs address space only.
    m_text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, m_text.maxLength())));
    while (true) {
        const RtfTokenizer::Token token = m_tokens.next();
        using Kind = RtfTokenizer::Kind;
        if (m_stack.empty() && token.kind != Kind::GroupStart && token.kind != Kind::Error)
            return token.kind == Kind::End ? finish()
                                           : damaged(QStringLiteral("the file does not start with a group"));
        if (m_starPending && token.kind != Kind::ControlWord) {
            m_starPending = false;
            if (!m_stack.empty())
                skipGroup();
        }
        switch (token.kind) {
        case Kind::GroupStart:
            m_fallbackLeft = 0;
            if (m_stack.size() >= kMaxDepth)
                return damaged(QStringLiteral("groups nested deeper than %1 levels at offset %2")
                                   .arg(kMaxDepth)
                                   .arg(m_tokens.tokenOffset()));
            // Each entry of the style sheet starts afresh.
            if (m_stack.size() == m_stylesheetDepth)
                m_definingStyle = -1;
            m_stack.push_back(m_stack.empty() ? Group {} : m_stack.back());
            break;
        case Kind::GroupEnd:
            m_fallbackLeft = 0;
            m_stack.pop_back();
            if (m_stack.empty())
                return finish(); // the document group is closed; whatever follows is not RTF
            break;
        case Kind::ControlWord:
            if (m_fallbackLeft > 0) {
                --m_fallbackLeft;
                m_starPending = false;
                break;
            }
            controlWord(token);
            break;
        case Kind::ControlSymbol:
            if (m_fallbackLeft > 0) {
                --m_fallbackLeft;
                break;
            }
            controlSymbol(token.symbol);
            break;
        case Kind::HexByte:
            if (m_fallbackLeft > 0) {
                --m_fallbackLeft;
                break;
            }
            if (canEmit())
                appendBytes(reinterpret_cast<const char*>(&token.byte), 1);
            break;
        case Kind::Text: {
            const std::size_t passed = static_cast<std::size_t>(
                std::min<std::int64_t>(m_fallbackLeft, static_cast<std::int64_t>(token.length)));
            m_fallbackLeft -= static_cast<std::int64_t>(passed);
            if (canEmit())
                appendBytes(token.text + passed, token.length - passed);
            break;
        }
        case Kind::Binary:
            if (m_fallbackLeft > 0)
                --m_fallbackLeft;
            break;
        case Kind::End:
            if (isSkipped())
                return damaged(
                    QStringLiteral("the file ends inside a group that is not body text, with %1 groups open")
                        .arg(m_stack.size()));
            // Closing braces missing after body text: simple writers leave them out, the text is whole.
            return finish();
        case Kind::Error:
            if (m_tokens.readFailed())
                return DocumentText::error(ReadFailure::Unreadable, m_tokens.error());
            return damaged(m_tokens.error());
        }
        if (m_text.overLimit())
            return damaged(m_text.limitMessage());
    }
}

void RtfTextReader::controlWord(const RtfTokenizer::Token& token)
{
    const Keyword* keyword = findKeyword(token.word);
    if (m_starPending) {
        m_starPending = false;
        // In the style sheet, {\*\csN ...} defines a character style: read it, inside the skipped group.
        const bool styleEntry = keyword && keyword->action == Action::CharacterStyle
            && (m_stack.back().flags & Group::InStylesheet);
        if (!keyword
            || (keyword->action != Action::Keep && keyword->action != Action::UnicodeTwin
                && keyword->action != Action::NestedTableProperties && !styleEntry)) {
            skipGroup();
            return;
        }
    }
    if (!keyword)
        return;
    Group& group = m_stack.back();
    const std::int32_t parameter = token.parameter;
    switch (keyword->action) {
    case Action::Character:
        if (canEmit())
            append(keyword->value);
        break;
    case Action::Paragraph:
        paragraph(kParagraphMark);
        break;
    case Action::Section:
        paragraph(12);
        break;
    case Action::CellOrRowEnd:
        if (!isSkipped())
            m_story.appendCellEnd();
        break;
    case Action::NothingVisible:
    case Action::Keep:
    case Action::NestedTableProperties:
        break;
    case Action::Skip:
        skipGroup();
        break;
    case Action::FontTable:
        group.flags |= Group::Skipped | Group::InFontTable;
        break;
    case Action::Font:
        if (group.flags & Group::InFontTable)
            m_definingFont = parameter;
        else
            group.font = token.hasParameter ? parameter : -1;
        break;
    case Action::FontCharset:
        if (group.flags & Group::InFontTable) {
            m_fonts[m_definingFont].ofCharset = codePageOfCharset(parameter);
            m_cacheValid = false;
        }
        break;
    case Action::FontCodePage:
        if ((group.flags & Group::InFontTable) && m_decoder.knows(parameter)) {
            m_fonts[m_definingFont].explicitCodePage = parameter;
            m_cacheValid = false;
        }
        break;
    case Action::DefaultFont:
        m_defaultFont = parameter;
        m_cacheValid = false;
        break;
    case Action::AnsiCodePage:
        if (token.hasParameter && m_decoder.knows(parameter)) {
            m_ansiCodePage = parameter;
            m_cacheValid = false;
        }
        break;
    case Action::CharacterSet:
        m_ansiCodePage = keyword->value;
        m_cacheValid = false;
        break;
    case Action::Unicode:
        if (token.hasParameter)
            unicode(parameter);
        break;
    case Action::UnicodeSkipCount:
        group.unicodeSkipCount = std::max(parameter, 0);
        break;
    case Action::Hidden:
        group.flags = (!token.hasParameter || parameter != 0) ? (group.flags | Group::HiddenText)
                                                              : (group.flags & ~Group::HiddenText);
        if ((group.flags & Group::InStylesheet) && m_definingStyle >= 0) {
            m_characterStyles[m_definingStyle].hidden = (group.flags & Group::HiddenText) ? 1 : 0;
            m_resolvedStyles.clear();
        }
        break;
    case Action::Stylesheet:
        group.flags |= Group::Skipped | Group::InStylesheet;
        m_definingStyle = -1;
        m_stylesheetDepth = m_stack.size();
        break;
    case Action::CharacterStyle:
        if (group.flags & Group::InStylesheet) {
            // Word allows a few thousand styles; a style sheet claiming more cannot grow the table.
            const bool room
                = m_characterStyles.size() < kMaxCharacterStyles || m_characterStyles.count(parameter);
            m_definingStyle = room ? parameter : -1;
            if (room)
                m_characterStyles[parameter];
            m_resolvedStyles.clear();
        } else if (characterStyleHidden(parameter)) {
            group.flags |= Group::HiddenText;
        }
        break;
    case Action::ParagraphStyle:
        if (group.flags & Group::InStylesheet)
            m_definingStyle = -1;
        break;
    case Action::BasedOn:
        if ((group.flags & Group::InStylesheet) && m_definingStyle >= 0) {
            m_characterStyles[m_definingStyle].basedOn = parameter;
            m_resolvedStyles.clear();
        }
        break;
    case Action::Deleted:
        group.flags = (!token.hasParameter || parameter != 0) ? (group.flags | Group::DeletedText)
                                                              : (group.flags & ~Group::DeletedText);
        break;
    case Action::Plain:
        group.font = -1;
        group.flags &= ~(Group::HiddenText | Group::DeletedText);
        break;
    case Action::UnicodePair:
        // The ANSI text of the pair is skipped; its \ud twin is read as the pair's group would be.
        group.flags = static_cast<std::uint8_t>(group.flags | Group::InUnicodePair | Group::Skipped
            | ((group.flags & Group::Skipped) ? Group::OuterSkipped : 0));
        break;
    case Action::UnicodeTwin:
        if (group.flags & Group::InUnicodePair) {
            group.flags &= ~(Group::InUnicodePair | Group::Skipped);
            if (group.flags & Group::OuterSkipped)
                group.flags |= Group::Skipped;
        }
        break;
    }
}

void RtfTextReader::controlSymbol(char symbol)
{
    switch (symbol) {
    case '*':
        m_starPending = true;
        return;
    case '\n':
        paragraph(kParagraphMark);
        return;
    case '~':
    case '_':
    case '-':
        if (canEmit())
            append(symbol == '~'    ? 0xA0
                    : symbol == '_' ? 30
                                    : 31); // no-break space and hyphen, optional hyphen
        return;
    case '\\':
    case '{':
    case '}':
        if (canEmit())
            appendBytes(&symbol, 1);
        return;
    default:
        return; // \: (index subentry), \| (formula) and unknown symbols hold no text
    }
}

void RtfTextReader::unicode(std::int32_t value)
{
    m_fallbackLeft = m_stack.back().unicodeSkipCount;
    if (!canEmit())
        return;
    if (value < 0)
        value += 65536;
    if (value < 0) {
        append(0xFFFD);
    } else if (value > 0xFFFF) {
        // Not what Word writes (it writes two \u for a surrogate pair), but unambiguous.
        if (value > 0x10FFFF) {
            append(0xFFFD);
        } else {
            append(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
            append(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        }
    } else if (value != 0) {
        append(static_cast<char16_t>(value));
    }
}

void RtfTextReader::paragraph(char16_t mark)
{
    // A deleted or hidden paragraph mark joins its paragraph to the next, as Word shows it: the text
    // runs on with nothing put between. A hidden section mark still ends its section.
    const std::uint8_t flags = m_stack.back().flags;
    const std::uint8_t joining
        = mark == kParagraphMark ? (Group::DeletedText | Group::HiddenText) : Group::DeletedText;
    if ((flags & (Group::Skipped | joining)) == 0)
        append(mark);
}

// Whether a character style hides its text, through the styles it is based on: worked out once per
// style while the style sheet stays as it is, since a document may apply a style millions of times.
bool RtfTextReader::characterStyleHidden(std::int32_t style)
{
    if (const auto known = m_resolvedStyles.find(style); known != m_resolvedStyles.end())
        return known->second;
    if (m_resolvedStyles.size() >= kMaxCharacterStyles)
        m_resolvedStyles.clear();
    return m_resolvedStyles[style] = followBasedOn(style);
}

bool RtfTextReader::followBasedOn(std::int32_t style) const
{
    for (int step = 0; step < 64; ++step) {
        const auto it = m_characterStyles.find(style);
        if (it == m_characterStyles.end())
            return false;
        if (it->second.hidden >= 0)
            return it->second.hidden == 1;
        if (it->second.basedOn == style)
            return false;
        style = it->second.basedOn;
    }
    return false;
}

void RtfTextReader::append(char16_t c)
{
    if (!m_pendingBytes.empty())
        flushBytes();
    m_text.append(c);
}

int RtfTextReader::codePageOfFont(std::int32_t font)
{
    const auto it = m_fonts.find(font);
    if (it == m_fonts.end())
        return m_ansiCodePage;
    if (it->second.explicitCodePage)
        return it->second.explicitCodePage;
    return it->second.ofCharset ? it->second.ofCharset : m_ansiCodePage;
}

int RtfTextReader::currentCodePage()
{
    const std::int32_t font = m_stack.back().font >= 0 ? m_stack.back().font : m_defaultFont;
    if (!m_cacheValid || font != m_cachedFont) {
        m_cacheValid = true;
        m_cachedFont = font;
        m_cachedCodePage = codePageOfFont(font);
        m_cachedTable = m_decoder.singleByteTable(m_cachedCodePage);
    }
    return m_cachedCodePage;
}

void RtfTextReader::appendBytes(const char* data, std::size_t length)
{
    const int codePage = currentCodePage();
    if (!m_pendingBytes.empty() && codePage != m_pendingCodePage)
        flushBytes();
    const char* end = data + length;
    if (const char16_t* table = m_cachedTable) {
        // One byte, one character: straight to the text.
        const std::size_t old = m_text.size();
        char16_t* const begin = m_text.extend(length);
        char16_t* out = begin;
        for (; data != end; ++data) {
            const auto u = static_cast<unsigned char>(*data);
            *out = table[u];
            out += u >= 0x20 || u == '\t';
        }
        m_text.truncate(old + static_cast<std::size_t>(out - begin));
        return;
    }
    // Double-byte text waits until the run ends, so that pairs split over tokens stay together.
    m_pendingCodePage = codePage;
    for (; data != end; ++data) {
        const auto u = static_cast<unsigned char>(*data);
        if (u >= 0x20 || u == '\t')
            m_pendingBytes.push_back(*data);
    }
}

void RtfTextReader::flushBytes()
{
    m_decoded.clear();
    m_decoder.decode(m_pendingCodePage, m_pendingBytes.data(), m_pendingBytes.size(), m_decoded);
    m_text.append(m_decoded.data(), m_decoded.size());
    m_pendingBytes.clear();
}

DocumentText RtfTextReader::damaged(const QString& detail) const
{
    return DocumentText::error(ReadFailure::Damaged, detail);
}

DocumentText RtfTextReader::finish()
{
    if (!m_pendingBytes.empty())
        flushBytes();
    // Lone surrogates (a broken \u pair) become replacement characters.
    char16_t* text = m_text.data();
    const std::size_t size = m_text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            text[i] = 0xFFFD;
    }
    return DocumentText::success(m_text.finish());
}

} // namespace

DocumentText readRtfDocument(const ByteSource& source)
{
    if (source.size() > RtfLimits::kMaxFileSize)
        return DocumentText::error(ReadFailure::Damaged,
            QStringLiteral("RTF document larger than %1 bytes, the limit").arg(RtfLimits::kMaxFileSize));
    RtfTextReader reader(source);
    return reader.read(source.size());
}

} // namespace lexomira::documents
