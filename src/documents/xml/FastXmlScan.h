// The fast XML scanner of FastXml.h, inside: its byte classes, the bookkeeping of names and
// bindings, and its state, shared by the files that make it up. FastXmlScan.cpp holds the scanning
// loop over tags, attributes, namespaces, character data and references (the hot path, in one file
// so that it is compiled as one) and the scanner's public side; FastXmlProlog.cpp the XML
// declaration and the hand-over to expat, comments, processing instructions and declarations;
// FastXmlInput.cpp the input buffer, positions and failures, and what is asked of expat or given
// in its form.
#pragma once

#include "documents/xml/FastXml.h"
#include "text/Utf8.h"

#include <expat.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lexomira::documents {

namespace fastxml {

// Small enough to come from the heap rather than fresh pages for every part.
inline constexpr std::size_t kInitialBuffer = 64 * 1024;
inline constexpr std::size_t kKeptBuffer = 1024 * 1024;
inline constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";
inline constexpr char kSeparator = '\x01';

// Byte classes. A zero entry is a byte the loop over that kind of content steps over without a
// second look.
struct Tables {
    unsigned char text[256]; // character data: '<' '&' ']' controls, and every non-ASCII byte
    unsigned char cdata[256]; // CDATA sections: ']' controls, non-ASCII
    unsigned char value[256]; // attribute values: '<' '&' quotes, controls, non-ASCII
    unsigned char name[256]; // 1: may start a name, 2: may continue one
};

constexpr Tables makeTables()
{
    Tables t {};
    for (int c = 0; c < 256; ++c) {
        const bool control = c < 0x20 && c != '\t' && c != '\n';
        const bool high = c >= 0x80;
        t.text[c] = control || high || c == '<' || c == '&' || c == ']';
        t.cdata[c] = control || high || c == ']';
        t.value[c] = c < 0x20 || high || c == '<' || c == '&' || c == '"' || c == '\'';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || c == '_')
            t.name[c] = 3;
        else if (digit || c == '.' || c == '-')
            t.name[c] = 2;
    }
    return t;
}

inline constexpr Tables kTables = makeTables();

// The first byte of [p, e) that the character-data table marks. Sixteen bytes are judged at a time:
// any '<', '&', ']' or byte below 0x20 or above 0x7F stops the block (tabs and line feeds too, which
// the table then lets pass one by one).
inline const unsigned char* skipPlainText(const unsigned char* p, const unsigned char* e)
{
#if defined(__SSE2__)
    const __m128i lessThan = _mm_set1_epi8('<');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i bracket = _mm_set1_epi8(']');
    const __m128i space = _mm_set1_epi8(' ');
    while (e - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Bytes above 0x7F are negative as signed bytes, so below ' ' too.
        const __m128i marked
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, lessThan), _mm_cmpeq_epi8(block, ampersand)),
                _mm_or_si128(_mm_cmpeq_epi8(block, bracket), _mm_cmplt_epi8(block, space)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(marked));
        if (mask == 0) {
            p += 16;
            continue;
        }
        p += __builtin_ctz(mask);
        if (kTables.text[*p])
            return p;
        ++p;
    }
#endif
    while (p < e && !kTables.text[*p])
        ++p;
    return p;
}

// The first byte of [p, e) that the attribute-value table marks: a quote, '<', '&', a byte below
// 0x20 or above 0x7F. Sixteen bytes are judged at a time, as in text.
inline const unsigned char* skipPlainValue(const unsigned char* p, const unsigned char* e)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i apostrophe = _mm_set1_epi8('\'');
    const __m128i lessThan = _mm_set1_epi8('<');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i space = _mm_set1_epi8(' ');
    while (e - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i marked
            = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, apostrophe)),
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, lessThan), _mm_cmpeq_epi8(block, ampersand)),
                    _mm_cmplt_epi8(block, space)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(marked));
        if (mask != 0)
            return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    while (p < e && !kTables.value[*p])
        ++p;
    return p;
}

inline bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool isXmlChar(std::uint32_t c)
{
    if (c < 0x20)
        return c == 0x9 || c == 0xA || c == 0xD;
    if (c < 0xD800)
        return true;
    if (c < 0xE000)
        return false;
    if (c < 0x10000)
        return c != 0xFFFE && c != 0xFFFF;
    return c < 0x110000;
}

// The length of the well-formed UTF-8 sequence of an XML character at p, 0 when malformed or
// not an XML character, -1 when the buffer ends inside it.
inline int utf8Length(const unsigned char* p, const unsigned char* e)
{
    if (p[0] < 0x80)
        return 0;
    const int n = utf8::sequenceLength(p, e);
    return n <= 0 || isXmlChar(utf8::codePoint(p, n)) ? n : 0;
}

enum class Step { Done, NeedMore, Error, Stopped };

// A name as written: the bytes, where the colon is (npos when none), whether any byte is non-ASCII.
struct QName {
    const char* data;
    std::size_t length;
    std::size_t colon;
    bool nonAscii;

    std::string_view whole() const { return { data, length }; }
    std::string_view prefix() const
    {
        return colon == std::string_view::npos ? std::string_view() : whole().substr(0, colon);
    }
    std::string_view local() const
    {
        return colon == std::string_view::npos ? whole() : whole().substr(colon + 1);
    }
};

struct RawAttribute {
    QName name;
    char* value; // in the buffer
    std::size_t valueLength;
    bool needsWork; // holds a reference or a white-space character to normalize
};

struct Binding {
    std::size_t prefixOffset, prefixLength; // in the prefix arena
    std::size_t uriOffset, uriLength; // in the URI arena
};

struct OpenElement {
    std::size_t nameOffset, nameLength, localOffset; // raw name in the name arena
    std::size_t uriOffset, uriLength; // in the URI arena
    bool xmlNamespace; // the predefined xml namespace (not in the arena)
    std::size_t bindings, prefixArena, uriArena; // sizes to return to at the end tag
};

} // namespace fastxml

using namespace fastxml;

struct FastXmlScanner::Impl {
    // Input buffer: [m_pos, m_end) is unscanned.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    bool m_keepAll = true; // until the start of the input has been judged: nothing is discarded
    // Position bookkeeping for messages: bytes and newlines already discarded.
    std::uint64_t m_discarded = 0;
    std::uint64_t m_discardedLines = 0;
    std::uint64_t m_lastLineStart = 0; // absolute offset after the last discarded newline

    const FastXmlSource* m_source = nullptr;
    FastXmlSink* m_sink = nullptr;
    FastXmlResult m_result;

    std::size_t m_eventStart = 0; // where the event being delivered began, for the position of a stop
    std::size_t m_depth = 0;
    bool m_rootSeen = false;
    bool m_inCdata = false;

    std::vector<OpenElement> m_elements;
    std::string m_names;
    std::vector<Binding> m_bindings;
    std::string m_prefixes;
    std::string m_uris;

    // One-entry resolution cache, dropped whenever the bindings change.
    std::string_view m_cachedPrefix;
    std::string_view m_cachedUri;
    bool m_cacheValid = false;

    std::vector<RawAttribute> m_raw;
    std::vector<FastXmlAttribute> m_attributes;
    std::vector<const char*> m_expatArray;
    std::string m_expatNames;

    XML_Parser m_nameParser = nullptr;
    std::unordered_map<std::string, bool> m_nameVerdicts;

    ~Impl();

    // ---- input ----

    // Makes room and reads more. False with m_result set when the pending token is too long.
    bool fill();

    void countLines(std::size_t from, std::size_t to);

    // `message` is expat's wording of the error; limits and refusals are not XML errors.
    bool fail(const char* message, std::size_t at, bool xmlError = true);

    Step error(const char* message, const char* at, bool xmlError = true)
    {
        fail(message, static_cast<std::size_t>(at - m_buffer.get()), xmlError);
        return Step::Error;
    }

    Step unbound(std::string_view prefix, const char* at);

    void setPosition(std::size_t at);

    // ---- events ----

    bool deliver(const char* data, std::size_t length)
    {
        if (length == 0)
            return true;
        if (data >= m_buffer.get() && data < m_buffer.get() + m_end)
            m_eventStart = static_cast<std::size_t>(data - m_buffer.get());
        m_sink->characters(data, static_cast<int>(length));
        return !m_sink->stopped();
    }

    // ---- names ----

    // Scans a name at p; Error when it is not a (namespace-wellformed) name. Inline: every tag
    // name and attribute name goes through it.
    Step scanName(const unsigned char*& p, const unsigned char* e, QName& out)
    {
        const unsigned char* start = p;
        out.colon = std::string_view::npos;
        out.nonAscii = false;
        if (p == e)
            return Step::NeedMore;
        if (!(kTables.name[*p] & 1)) {
            if (*p < 0x80)
                return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
            out.nonAscii = true;
        }
        ++p;
        for (;;) {
            while (p < e && (kTables.name[*p] & 2))
                ++p;
            if (p == e)
                return Step::NeedMore;
            if (*p == ':') {
                // One colon, with a name part on each side.
                if (out.colon != std::string_view::npos)
                    return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
                out.colon = static_cast<std::size_t>(p - start);
                ++p;
                if (p == e)
                    return Step::NeedMore;
                if (!(kTables.name[*p] & 1) && *p < 0x80)
                    return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
                continue;
            }
            if (*p >= 0x80) {
                out.nonAscii = true;
                ++p;
                continue;
            }
            break;
        }
        out.data = reinterpret_cast<const char*>(start);
        out.length = static_cast<std::size_t>(p - start);
        return Step::Done;
    }

    // Names with non-ASCII characters are rare; expat itself judges them, so the two agree on
    // exactly which characters may appear in names.
    bool acceptableName(const QName& name) { return !name.nonAscii || acceptableNonAsciiName(name); }

    bool acceptableNonAsciiName(const QName& name);

    // ---- references ----

    // Decodes the reference at p (which is '&') into out; sets `end` past the ';'.
    Step reference(
        const unsigned char* p, const unsigned char* e, const unsigned char*& end, char* out, int& outLength);

    // ---- content ----

    const unsigned char* at(std::size_t i) const
    {
        return reinterpret_cast<const unsigned char*>(m_buffer.get()) + i;
    }
    std::size_t offset(const unsigned char* p) const { return static_cast<std::size_t>(p - at(0)); }

    // Character data inside the root element, up to the next '<' or the end of the buffer.
    Step text();

    enum class CharacterStep { Next, Wait, Stopped, Invalid };

    // What text and CDATA share: steps over a non-ASCII character, or delivers a line end as LF (CR LF
    // and a lone CR alike). Wait: the buffer ends inside the character; Invalid: not an XML character.
    CharacterStep characterDataStep(
        const unsigned char*& p, const unsigned char* e, const unsigned char*& segment);

    // Delivers the text before p and waits for more input to judge what is at p.
    Step pause(const unsigned char* segment, const unsigned char* p);

    Step cdata();

    // Outside the root element only white space may appear between markup.
    Step outsideText();

    // Checks the characters of a comment or processing instruction body up to the terminator
    // `close` ("--" or "?>"); sets `end` to the terminator.
    Step skipUntil(
        const unsigned char* p, const unsigned char* e, char first, char second, const unsigned char*& end);

    Step comment(const unsigned char* p, const unsigned char* e);

    Step processingInstruction(const unsigned char* p, const unsigned char* e);

    Step markupDeclaration(const unsigned char* p, const unsigned char* e);

    // ---- namespaces ----

    std::string_view prefixOf(const Binding& b) const
    {
        return std::string_view(m_prefixes).substr(b.prefixOffset, b.prefixLength);
    }

    // The URI bound to a prefix (the default namespace for an empty prefix); false when unbound.
    bool resolve(std::string_view prefix, std::string_view& uri);

    // A namespace declaration as expat accepts it.
    Step declare(const RawAttribute& a, const char* tagStart);

    static bool isDeclaration(const QName& n)
    {
        return n.colon == std::string_view::npos ? n.whole() == "xmlns" : n.prefix() == "xmlns";
    }

    // ---- tags ----

    // Scans one attribute value at p (the opening quote); checks it and notes whether it must be
    // normalized. `end` is set to the closing quote.
    Step scanValue(
        const unsigned char* p, const unsigned char* e, const unsigned char*& end, bool& needsWork);

    // Decodes references and turns white-space characters into spaces (CR LF into one), in
    // place: the result is never longer than the value as written.
    void normalizeValue(RawAttribute& a);

    Step startTag(const unsigned char* tag, const unsigned char* e);

    void popBindings(std::size_t bindings, std::size_t prefixes, std::size_t uris);

    // Two attributes with the same name, or with prefixes bound to the same URI and the same
    // local name; namespace declarations of the same prefix.
    bool checkDuplicates(const char* tagStart);

    Step endTag(const unsigned char* tag, const unsigned char* e);

    Step markup();

    // ---- start of input ----

    // The encoding signature and XML declaration. Anything but UTF-8 and a declaration of the
    // usual shape goes to expat.
    Step prolog();

    Step fallback();

    // <?xml version="..." encoding="UTF-8" standalone="yes|no"?> with the encoding and
    // standalone parts optional and either quote: a shape expat always accepts.
    static bool usualDeclaration(std::string_view d);

    // ---- driver ----

    FastXmlResult run(const FastXmlSource& source, FastXmlSink& sink, FastXmlScanner& owner);

    FastXmlResult finish();

    const char** expatAttributes(const FastXmlAttribute* attributes, std::size_t count);

    FastXmlScanner* m_owner = nullptr;
};

} // namespace lexomira::documents
