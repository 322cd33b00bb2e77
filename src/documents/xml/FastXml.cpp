/*
 * A streaming, namespace-aware XML scanner that checks well-formedness itself, reports errors in
 * expat's wording and hands start, end and character events to a FastXmlSink. run resets all
 * per-input state and reads the prolog (UTF-16 and UTF-32 input and unusual declarations return
 * NeedsFallback). It then loops, dispatching at m_pos to cdata, markup, text or outsideText, each
 * of which returns Done, NeedMore (fill and rescan from m_pos), Error or Stopped. Input lives in
 * one buffer whose consumed front is discarded on each fill, with line bookkeeping kept across
 * that. Open elements, prefix bindings and their strings sit in arenas cut back to saved sizes at
 * each end tag.
 */
#include "documents/xml/FastXml.h"

#include "documents/xml/SameBytes.h"
#include "documents/xml/XmlNamespace.h"
#include "text/Utf8.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lexomira::documents {

namespace {

// Small enough to come from the heap rather than fresh pages for every part.
constexpr std::size_t kInitialBuffer = 64 * 1024;
// A buffer grown past this by a long token is freed at the start of the next run, so one large
// input does not keep it.
constexpr std::size_t kKeptBuffer = 1024 * 1024;
// Declaring any prefix for this namespace name is refused in declare.
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";
// Joins namespace URI and local name in the names built for expat, and is the separator the
// name-checking parser is created with.
constexpr char kSeparator = '\x01';

// Byte classes. A zero entry is a byte the loop over that kind of content steps over without a
// second look.
struct Tables {
    // CR is marked (it is below 0x20 and is neither tab nor LF), so it reaches characterDataStep
    // and is turned into a line feed.
    unsigned char text[256]; // character data: '<' '&' ']' controls, and every non-ASCII byte
    unsigned char cdata[256]; // CDATA sections: ']' controls, non-ASCII
    // Unlike text, tab, LF and CR are marked here too, so scanValue can note that the value needs
    // normalizing.
    unsigned char value[256]; // attribute values: '<' '&' quotes, controls, non-ASCII
    // Letters and '_' get 3 (both bits), digits, '.' and '-' get 2; the colon and non-ASCII bytes
    // get 0 because scanName handles them itself.
    unsigned char name[256]; // 1: may start a name, 2: may continue one
};

// Evaluated at compile time, so the tables cost nothing at run time.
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

constexpr Tables kTables = makeTables();

// The first byte of [p, e) that the character-data table marks. Sixteen bytes are judged at a time:
// any '<', '&', ']' or byte below 0x20 or above 0x7F stops the block (tabs and line feeds too, which
// the table then lets pass one by one).
inline const unsigned char* skipPlainText(const unsigned char* p, const unsigned char* e)
{
#if defined(__SSE2__)
    // SSE2 has only a signed byte compare, which is why a single less-than against ' ' catches
    // both control bytes and every byte from 0x80 up.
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
        // One bit per byte of the block; the lowest set bit gives the first marked byte.
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(marked));
        if (mask == 0) {
            p += 16;
            continue;
        }
        p += __builtin_ctz(mask);
        // The vector test also stops at tab and LF, which the table lets through; such a byte is
        // stepped over and the next block starts right after it.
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
    // Every byte this test marks is also marked by the value table and no other byte is, so the
    // first hit is returned without a second look.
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
    // The tail shorter than sixteen bytes, or the whole range without SSE2, goes byte by byte
    // through the table.
    while (p < e && !kTables.value[*p])
        ++p;
    return p;
}

inline bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The XML 1.0 Char production: tab, LF, CR, U+0020 to U+D7FF, U+E000 to U+FFFD and U+10000 to
// U+10FFFF; surrogates and U+FFFE and U+FFFF are excluded.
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
    // Callers only ask about bytes of 0x80 and above; an ASCII byte yields 0.
    if (p[0] < 0x80)
        return 0;
    const int n = utf8::sequenceLength(p, e);
    // A sequence cut by the buffer's end keeps its negative length so the caller can wait; a
    // complete one counts only if its code point is an XML character, so an encoded U+FFFE gives
    // 0.
    return n <= 0 || isXmlChar(utf8::codePoint(p, n)) ? n : 0;
}

// Done: the construct was consumed and m_pos moved past it. NeedMore: the buffer ends inside it,
// and m_pos is where scanning resumes after a fill. Error: m_result holds the status. Stopped: the
// sink asked to stop.
enum class Step { Done, NeedMore, Error, Stopped };

// A name as written: the bytes, where the colon is (npos when none), whether any byte is non-ASCII.
struct QName {
    // Points into the input buffer, so it is only good until the next fill moves or discards
    // bytes.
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
    // normalizeValue rewrites it in place, and startTag ends it with a NUL, so the sink receives C
    // strings.
    char* value; // in the buffer
    std::size_t valueLength;
    bool needsWork; // holds a reference or a white-space character to normalize
};

struct Binding {
    // Offsets rather than views, because the arenas are strings that reallocate as they grow.
    std::size_t prefixOffset, prefixLength; // in the prefix arena
    std::size_t uriOffset, uriLength; // in the URI arena
};

struct OpenElement {
    // localOffset is the length of the prefix plus its colon: for "w:p" the length is 3 and
    // localOffset is 2.
    std::size_t nameOffset, nameLength, localOffset; // raw name in the name arena
    std::size_t uriOffset, uriLength; // in the URI arena
    bool xmlNamespace; // the predefined xml namespace (not in the arena)
    std::size_t bindings, prefixArena, uriArena; // sizes to return to at the end tag
};

} // namespace

struct FastXmlScanner::Impl {
    // Input buffer: [m_pos, m_end) is unscanned.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    // While this holds, fill discards nothing, so the prolog can reread its bytes from offset 0
    // and consumed() still shows all input after NeedsFallback.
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

    // Attributes of the current tag as written, declarations included; m_attributes holds the
    // resolved ones without declarations that the sink sees.
    std::vector<RawAttribute> m_raw;
    std::vector<FastXmlAttribute> m_attributes;
    std::vector<const char*> m_expatArray;
    // Built only when a sink asks for expat's attribute array, and reused by the next tag that
    // asks.
    std::string m_expatNames;

    XML_Parser m_nameParser = nullptr;
    // Verdicts on non-ASCII names, so expat parses each distinct name once.
    std::unordered_map<std::string, bool> m_nameVerdicts;

    ~Impl()
    {
        if (m_nameParser)
            XML_ParserFree(m_nameParser);
    }

    // ---- input ----

    // Makes room and reads more. False with m_result set when the pending token is too long.
    bool fill()
    {
        // Consumed bytes go before the buffer grows, so it only grows for a single token that
        // fills it. With m_pos 1000 and m_end 1200, 200 bytes move to the front and m_discarded
        // rises by 1000.
        if (m_pos > 0 && !m_keepAll) {
            // Must come before m_discarded is raised: countLines adds m_discarded to buffer
            // offsets to get absolute line starts.
            countLines(0, m_pos);
            m_discarded += m_pos;
            std::memmove(m_buffer.get(), m_buffer.get() + m_pos, m_end - m_pos);
            m_end -= m_pos;
            m_pos = 0;
        }
        if (m_end == m_capacity) {
            // The test counts only the unscanned bytes, so one token at or over kMaxToken fails
            // without an XML error prefix, and nothing else does.
            if (m_end - m_pos >= FastXmlLimits::kMaxToken)
                return fail("markup longer than 16 MiB", m_pos, false);
            const std::size_t grown = m_capacity * 2;
            // One byte beyond the room, as in run's first allocation; the source is only ever
            // offered m_capacity - m_end bytes.
            std::unique_ptr<char[]> bigger(new char[grown + 1]);
            std::memcpy(bigger.get(), m_buffer.get(), m_end);
            m_buffer = std::move(bigger);
            m_capacity = grown;
        }
        // The source fills the free room and returns its byte count: negative for a failed read, 0
        // at the end of input.
        const std::int64_t got = (*m_source)(m_buffer.get() + m_end, m_capacity - m_end);
        if (got < 0) {
            m_result.status = FastXmlResult::Status::ReadFailed;
            return false;
        }
        if (got == 0)
            m_eof = true;
        m_end += static_cast<std::size_t>(got);
        return true;
    }

    void countLines(std::size_t from, std::size_t to)
    {
        // m_lastLineStart ends up as the absolute offset just after the last newline in [from,
        // to).
        const char* p = m_buffer.get() + from;
        const char* e = m_buffer.get() + to;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(e - p))))) {
            ++m_discardedLines;
            ++p;
            m_lastLineStart = m_discarded + static_cast<std::uint64_t>(p - m_buffer.get());
            if (p == e)
                break;
        }
    }

    // `message` is expat's wording of the error; limits and refusals are not XML errors.
    bool fail(const char* message, std::size_t at, bool xmlError = true)
    {
        // Every failure is reported as Malformed, with expat's "XML error: " prefix only for real
        // XML errors, so limits and refusals read differently.
        m_result.status = FastXmlResult::Status::Malformed;
        m_result.message = xmlError ? std::string("XML error: ") + message : std::string(message);
        setPosition(at);
        return false;
    }

    Step error(const char* message, const char* at, bool xmlError = true)
    {
        fail(message, static_cast<std::size_t>(at - m_buffer.get()), xmlError);
        return Step::Error;
    }

    Step unbound(std::string_view prefix, const char* at)
    {
        const std::string message = "unbound prefix \"" + std::string(prefix) + '"';
        return error(message.c_str(), at);
    }

    void setPosition(std::size_t at)
    {
        at = std::min(at, m_end);
        std::uint64_t lines = m_discardedLines;
        std::uint64_t lineStart = m_lastLineStart;
        const char* b = m_buffer.get();
        for (const char* p = b;
             (p = static_cast<const char*>(std::memchr(p, '\n', at - static_cast<std::size_t>(p - b))));) {
            ++lines;
            ++p;
            lineStart = m_discarded + static_cast<std::uint64_t>(p - b);
            if (p == b + at)
                break;
        }
        m_result.line = lines + 1;
        m_result.column = m_discarded + at - lineStart + 1;
    }

    // ---- events ----

    bool deliver(const char* data, std::size_t length)
    {
        // Empty runs are not delivered, so the sink never sees a zero-length call.
        if (length == 0)
            return true;
        // Decoded references and the "\n" of a line end lie outside the buffer; for those the
        // event position stays where the text run before them began.
        if (data >= m_buffer.get() && data < m_buffer.get() + m_end)
            m_eventStart = static_cast<std::size_t>(data - m_buffer.get());
        m_sink->characters(data, static_cast<int>(length));
        return !m_sink->stopped();
    }

    // ---- names ----

    // Scans a name at p; Error when it is not a (namespace-wellformed) name.
    Step scanName(const unsigned char*& p, const unsigned char* e, QName& out)
    {
        // The first byte must be a letter, '_' or non-ASCII; later bytes may also be digits, '.',
        // '-', one colon or non-ASCII. Non-ASCII bytes are only flagged here, and acceptableName
        // judges them later.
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
            // The byte after the name decides where it ends, so a name running up to the buffer
            // end waits for more.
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
                // A colon must be followed by a name start: in "a:" followed by a space, the space
                // is refused. A leading colon already failed the first-byte test.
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

    bool acceptableNonAsciiName(const QName& name)
    {
        // At most 1024 verdicts are kept; past that the whole map is cleared rather than evicting
        // entries.
        const std::string key(name.whole());
        if (auto it = m_nameVerdicts.find(key); it != m_nameVerdicts.end())
            return it->second;
        if (!m_nameParser)
            m_nameParser = XML_ParserCreateNS(nullptr, kSeparator);
        else
            XML_ParserReset(m_nameParser, nullptr);
        bool ok = false;
        if (m_nameParser) {
            // Prefix and local part each become an empty element of their own, so expat judges
            // each as a name without a colon: a prefix p with local part q gives
            // "<x><p/><q/></x>".
            std::string probe = "<x>";
            for (std::string_view part : { name.prefix(), name.local() }) {
                if (part.empty())
                    continue;
                probe += '<';
                probe += part;
                probe += "/>";
            }
            probe += "</x>";
            ok = XML_Parse(m_nameParser, probe.data(), static_cast<int>(probe.size()), XML_TRUE)
                == XML_STATUS_OK;
        }
        if (m_nameVerdicts.size() >= 1024)
            m_nameVerdicts.clear();
        m_nameVerdicts.emplace(key, ok);
        return ok;
    }

    // ---- references ----

    // Decodes the reference at p (which is '&') into out; sets `end` past the ';'.
    Step reference(
        const unsigned char* p, const unsigned char* e, const unsigned char*& end, char* out, int& outLength)
    {
        // '&' followed by '#' is a character reference, decimal, or hexadecimal after a lowercase
        // 'x'; anything else must be a named entity.
        const unsigned char* q = p + 1;
        if (q == e)
            return Step::NeedMore;
        if (*q == '#') {
            ++q;
            if (q == e)
                return Step::NeedMore;
            const bool hex = *q == 'x';
            if (hex)
                ++q;
            std::uint32_t value = 0;
            const unsigned char* digits = q;
            for (;; ++q) {
                if (q == e)
                    return Step::NeedMore;
                unsigned d;
                const unsigned char c = *q;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                else
                    break;
                value = value * (hex ? 16 : 10) + d;
                // Capping at 0x110000 keeps long digit runs from overflowing, and isXmlChar then
                // refuses the capped value.
                if (value >= 0x110000)
                    value = 0x110000;
            }
            // "&#;" and "&#x;" have no digits and fail at the byte after them; "&#65;" and
            // "&#x41;" both give one byte, 'A'.
            if (q == digits || *q != ';')
                return error("not well-formed (invalid token)", reinterpret_cast<const char*>(q));
            if (!isXmlChar(value))
                return error("reference to invalid character number", reinterpret_cast<const char*>(p));
            // Code points below 0x110000 take at most four UTF-8 bytes, the size of every caller's
            // output buffer.
            outLength = utf8::putUtf8(value, out);
            end = q + 1;
            return Step::Done;
        }
        QName name;
        const unsigned char* n = q;
        const Step s = scanName(n, e, name);
        if (s != Step::Done)
            return s;
        // A Done from scanName means n is still inside the buffer, so *n can be read.
        if (*n != ';')
            return error("not well-formed (invalid token)", reinterpret_cast<const char*>(n));
        const std::string_view w = name.whole();
        char c;
        // Only the five predefined entities exist, since no DTD is read; any other name that expat
        // would take as a name is an undefined entity.
        if (w == "lt")
            c = '<';
        else if (w == "gt")
            c = '>';
        else if (w == "amp")
            c = '&';
        else if (w == "quot")
            c = '"';
        else if (w == "apos")
            c = '\'';
        else if (!acceptableName(name))
            return error("not well-formed (invalid token)", reinterpret_cast<const char*>(q));
        else
            return error("undefined entity", reinterpret_cast<const char*>(p));
        out[0] = c;
        outLength = 1;
        end = n + 1;
        return Step::Done;
    }

    // ---- content ----

    const unsigned char* at(std::size_t i) const
    {
        return reinterpret_cast<const unsigned char*>(m_buffer.get()) + i;
    }
    std::size_t offset(const unsigned char* p) const { return static_cast<std::size_t>(p - at(0)); }

    // Character data inside the root element, up to the next '<' or the end of the buffer.
    Step text()
    {
        // Plain runs reach the sink as slices of the buffer, while references and line ends go as
        // separate pieces, so one text node may arrive in several calls.
        const unsigned char* p = at(m_pos);
        const unsigned char* const e = at(m_end);
        const unsigned char* segment = p;
        for (;;) {
            p = skipPlainText(p, e);
            // Text running to the buffer end is delivered now and Done is returned, and the driver
            // fills and resumes at the new bytes.
            if (p == e) {
                m_pos = m_end;
                return deliver(reinterpret_cast<const char*>(segment), static_cast<std::size_t>(p - segment))
                    ? Step::Done
                    : Step::Stopped;
            }
            const unsigned char c = *p;
            if (c == '<') {
                // The '<' is left at m_pos for markup().
                m_pos = offset(p);
                return deliver(reinterpret_cast<const char*>(segment), static_cast<std::size_t>(p - segment))
                    ? Step::Done
                    : Step::Stopped;
            }
            if (c == ']') {
                // "]]>" is not allowed in text; with fewer than three bytes left and more input to
                // come, the ']' waits so a split "]]>" is still caught.
                if (e - p < 3 && !m_eof)
                    return pause(segment, p);
                if (e - p >= 3 && p[1] == ']' && p[2] == '>')
                    return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
                ++p;
                continue;
            }
            if (c == '&') {
                // The run before the '&' goes first to keep the order. On NeedMore, m_pos is put
                // back on the '&', so after the fill the reference is rescanned whole and nothing
                // is delivered twice.
                if (!deliver(reinterpret_cast<const char*>(segment), static_cast<std::size_t>(p - segment)))
                    return Step::Stopped;
                char decoded[4];
                int length = 0;
                const unsigned char* next = nullptr;
                const Step s = reference(p, e, next, decoded, length);
                if (s == Step::NeedMore) {
                    m_pos = offset(p);
                    return Step::NeedMore;
                }
                if (s != Step::Done)
                    return s;
                if (!deliver(decoded, static_cast<std::size_t>(length)))
                    return Step::Stopped;
                p = next;
                segment = p;
                continue;
            }
            // What is left marked here is a non-ASCII byte, a CR or a control byte.
            switch (characterDataStep(p, e, segment)) {
            case CharacterStep::Next:
                continue;
            case CharacterStep::Wait:
                return pause(segment, p);
            case CharacterStep::Stopped:
                return Step::Stopped;
            case CharacterStep::Invalid:
                break;
            }
            return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
        }
    }

    enum class CharacterStep { Next, Wait, Stopped, Invalid };

    // What text and CDATA share: steps over a non-ASCII character, or delivers a line end as LF (CR LF
    // and a lone CR alike). Wait: the buffer ends inside the character; Invalid: not an XML character.
    CharacterStep characterDataStep(
        const unsigned char*& p, const unsigned char* e, const unsigned char*& segment)
    {
        // Only non-ASCII characters and CR are accepted; any other marked byte that reaches here
        // is a control byte and so Invalid.
        const unsigned char c = *p;
        if (c >= 0x80) {
            const int n = utf8Length(p, e);
            if (n > 0) {
                p += n;
                return CharacterStep::Next;
            }
            // At the end of input a cut sequence cannot be completed, so it is Invalid rather than
            // Wait.
            return n < 0 && !m_eof ? CharacterStep::Wait : CharacterStep::Invalid;
        }
        if (c != '\r')
            return CharacterStep::Invalid;
        // A CR as the last byte waits for the next read; otherwise a CR LF split across two reads
        // would give two line ends.
        if (p + 1 == e && !m_eof)
            return CharacterStep::Wait;
        // For "a\r\nb" the sink gets "a", then "\n", and "b" starts a new run.
        if (!deliver(reinterpret_cast<const char*>(segment), static_cast<std::size_t>(p - segment))
            || !deliver("\n", 1))
            return CharacterStep::Stopped;
        p += (p + 1 < e && p[1] == '\n') ? 2 : 1;
        segment = p;
        return CharacterStep::Next;
    }

    // Delivers the text before p and waits for more input to judge what is at p.
    Step pause(const unsigned char* segment, const unsigned char* p)
    {
        // Delivering the run before p now means that after the fill scanning restarts at p and
        // repeats nothing.
        m_pos = offset(p);
        if (!deliver(reinterpret_cast<const char*>(segment), static_cast<std::size_t>(p - segment)))
            return Step::Stopped;
        return Step::NeedMore;
    }

    Step cdata()
    {
        // Entered after "<![CDATA[" through m_inCdata, and called again after each fill until
        // "]]>" clears it; '&' and '<' are plain content here.
        const unsigned char* p = at(m_pos);
        const unsigned char* const e = at(m_end);
        const unsigned char* segment = p;
        for (;;) {
            while (p < e && !kTables.cdata[*p])
                ++p;
            // At the buffer end the run is delivered and NeedMore returned; if the input has
            // ended, the driver reports an unclosed CDATA section.
            if (p == e)
                return pause(segment, p);
            const unsigned char c = *p;
            if (c == ']') {
                if (e - p < 3)
                    return m_eof ? error("unclosed CDATA section", reinterpret_cast<const char*>(e))
                                 : pause(segment, p);
                if (p[1] == ']' && p[2] == '>') {
                    if (!deliver(
                            reinterpret_cast<const char*>(segment), static_cast<std::size_t>(p - segment)))
                        return Step::Stopped;
                    m_pos = offset(p + 3);
                    m_inCdata = false;
                    return Step::Done;
                }
                // A ']' that does not begin "]]>" is content.
                ++p;
                continue;
            }
            switch (characterDataStep(p, e, segment)) {
            case CharacterStep::Next:
                continue;
            case CharacterStep::Wait:
                return pause(segment, p);
            case CharacterStep::Stopped:
                return Step::Stopped;
            case CharacterStep::Invalid:
                break;
            }
            return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
        }
    }

    // Outside the root element only white space may appear between markup.
    Step outsideText()
    {
        const unsigned char* p = at(m_pos);
        const unsigned char* const e = at(m_end);
        // White space outside the root produces no events.
        while (p < e && isSpace(*p))
            ++p;
        m_pos = offset(p);
        if (p == e || *p == '<')
            return Step::Done;
        return error(m_rootSeen ? "junk after document element" : "not well-formed (invalid token)",
            reinterpret_cast<const char*>(p));
    }

    // Checks the characters of a comment or processing instruction body up to the terminator
    // `close` ("--" or "?>"); sets `end` to the terminator.
    Step skipUntil(
        const unsigned char* p, const unsigned char* e, char first, char second, const unsigned char*& end)
    {
        // Body characters must be valid UTF-8 XML characters; control bytes other than tab, LF and
        // CR are refused.
        for (;;) {
            if (p == e)
                return Step::NeedMore;
            const unsigned char c = *p;
            if (c == static_cast<unsigned char>(first)) {
                // A first terminator byte that is the last in the buffer waits, since the next
                // byte decides.
                if (p + 1 == e)
                    return Step::NeedMore;
                if (p[1] == static_cast<unsigned char>(second)) {
                    end = p;
                    return Step::Done;
                }
                ++p;
                continue;
            }
            if (c >= 0x80) {
                const int n = utf8Length(p, e);
                if (n < 0)
                    return Step::NeedMore;
                if (n == 0)
                    return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
                p += n;
                continue;
            }
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
            ++p;
        }
    }

    Step comment(const unsigned char* p, const unsigned char* e)
    {
        const unsigned char* end = nullptr;
        // p is just after "<!--". The first "--" found must be followed by '>', since "--" may not
        // appear inside a comment: "<!-- a--b -->" fails at "--b".
        const Step s = skipUntil(p, e, '-', '-', end);
        if (s != Step::Done)
            return s;
        if (end + 2 == e)
            return Step::NeedMore;
        if (end[2] != '>')
            return error("not well-formed (invalid token)", reinterpret_cast<const char*>(end));
        m_pos = offset(end + 3);
        return Step::Done;
    }

    Step processingInstruction(const unsigned char* p, const unsigned char* e)
    {
        QName target;
        const unsigned char* t = p;
        Step s = scanName(t, e, target);
        if (s != Step::Done)
            return s;
        // A target may not contain a colon.
        if (target.colon != std::string_view::npos || !acceptableName(target))
            return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
        // A target of "xml" in any letter case is reserved: exactly "xml" gets expat's message for
        // a misplaced declaration, and other casings get invalid token.
        if (target.length == 3 && (target.data[0] | 0x20) == 'x' && (target.data[1] | 0x20) == 'm'
            && (target.data[2] | 0x20) == 'l')
            return error(std::string_view(target.data, 3) == "xml"
                    ? "XML or text declaration not at start of entity"
                    : "not well-formed (invalid token)",
                reinterpret_cast<const char*>(p));
        // Two bytes are needed to tell "?>" from the start of data.
        if (t + 1 >= e)
            return Step::NeedMore;
        // An instruction with a target and no data, such as "<?t?>".
        if (t[0] == '?' && t[1] == '>') {
            m_pos = offset(t + 2);
            return Step::Done;
        }
        // Data must be set off from the target by white space.
        if (!isSpace(*t))
            return error("not well-formed (invalid token)", reinterpret_cast<const char*>(t));
        const unsigned char* end = nullptr;
        s = skipUntil(t, e, '?', '>', end);
        if (s != Step::Done)
            return s;
        m_pos = offset(end + 2);
        return Step::Done;
    }

    Step markupDeclaration(const unsigned char* p, const unsigned char* e)
    {
        // p is after "<!".
        static constexpr std::string_view kComment = "--";
        static constexpr std::string_view kCdata = "[CDATA[";
        static constexpr std::string_view kDoctype = "DOCTYPE";
        const std::string_view available(reinterpret_cast<const char*>(p), static_cast<std::size_t>(e - p));
        // Each opener is compared only over the bytes at hand, so a partial match at the buffer
        // end, such as "<![CD", waits for more.
        for (std::string_view opener : { kComment, kCdata, kDoctype }) {
            const std::size_t n = std::min(opener.size(), available.size());
            if (available.substr(0, n) != opener.substr(0, n))
                continue;
            if (n < opener.size())
                return Step::NeedMore;
            if (opener == kComment)
                return comment(p + 2, e);
            if (opener == kCdata) {
                // CDATA is allowed only inside the root element.
                if (m_depth == 0)
                    return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
                m_inCdata = true;
                m_pos = offset(p + kCdata.size());
                return Step::Done;
            }
            // A DOCTYPE is refused outright, with its own non-XML message before the root and as
            // invalid token anywhere else.
            if (m_depth == 0 && !m_rootSeen)
                return error("DOCTYPE not allowed", reinterpret_cast<const char*>(p - 2), false);
            return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p - 2));
        }
        return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
    }

    // ---- namespaces ----

    std::string_view prefixOf(const Binding& b) const
    {
        return std::string_view(m_prefixes).substr(b.prefixOffset, b.prefixLength);
    }

    // The URI bound to a prefix (the default namespace for an empty prefix); false when unbound.
    bool resolve(std::string_view prefix, std::string_view& uri)
    {
        // Only non-empty prefixes are ever cached, so a hit never stands for the default
        // namespace.
        if (m_cacheValid && sameBytes(prefix, m_cachedPrefix)) {
            uri = m_cachedUri;
            return true;
        }
        // Searched newest first, so a declaration on an inner element shadows an outer one for the
        // same prefix.
        for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it) {
            if (sameBytes(prefixOf(*it), prefix)) {
                uri = std::string_view(m_uris).substr(it->uriOffset, it->uriLength);
                if (!prefix.empty()) {
                    m_cachedPrefix = prefixOf(*it);
                    m_cachedUri = uri;
                    m_cacheValid = true;
                }
                return true;
            }
        }
        // An empty prefix with no binding means no namespace. xmlns="" records an empty URI, which
        // then undoes an outer default.
        if (prefix.empty()) {
            uri = {};
            return true;
        }
        if (prefix == "xml") {
            // The predefined xml prefix resolves to kXmlNamespace itself, and startTag tells it
            // apart by that pointer.
            uri = kXmlNamespace;
            return true;
        }
        return false;
    }

    // A namespace declaration as expat accepts it.
    Step declare(const RawAttribute& a, const char* tagStart)
    {
        // "xmlns" alone declares the empty prefix; "xmlns:p" declares p, its local part.
        const std::string_view prefix
            = a.name.colon == std::string_view::npos ? std::string_view() : a.name.local();
        const std::string_view uri(a.value, a.valueLength);
        if (prefix == "xmlns" || uri == kXmlnsNamespace)
            return error("reserved prefix (xmlns) must not be declared or undeclared", tagStart);
        if (prefix == "xml") {
            // xml may only be redeclared to its own namespace, and that declaration is not
            // recorded, as resolve supplies it anyway.
            if (uri != kXmlNamespace)
                return error(
                    "reserved prefix (xml) must not be undeclared or bound to another namespace name",
                    tagStart);
            return Step::Done;
        }
        if (uri == kXmlNamespace)
            return error("prefix must not be bound to one of the reserved namespace names", tagStart);
        // A prefix may not be undeclared with an empty URI; the default namespace may be.
        if (!prefix.empty() && uri.empty())
            return error("must not undeclare prefix", tagStart);
        Binding b { m_prefixes.size(), prefix.size(), m_uris.size(), uri.size() };
        m_prefixes.append(prefix);
        m_uris.append(uri);
        m_bindings.push_back(b);
        m_cacheValid = false;
        return Step::Done;
    }

    static bool isDeclaration(const QName& n)
    {
        return n.colon == std::string_view::npos ? n.whole() == "xmlns" : n.prefix() == "xmlns";
    }

    // ---- tags ----

    // Scans one attribute value at p (the opening quote); checks it and notes whether it must be
    // normalized. `end` is set to the closing quote.
    Step scanValue(const unsigned char* p, const unsigned char* e, const unsigned char*& end, bool& needsWork)
    {
        // Only the opening kind of quote closes the value, so the other kind is content.
        const unsigned char quote = *p++;
        needsWork = false;
        for (;;) {
            p = skipPlainValue(p, e);
            if (p == e)
                return Step::NeedMore;
            const unsigned char c = *p;
            if (c == quote) {
                end = p;
                return Step::Done;
            }
            if (c == '"' || c == '\'') {
                ++p;
                continue;
            }
            if (c == '&') {
                char decoded[4];
                int length = 0;
                const unsigned char* next = nullptr;
                // References are fully checked here, undefined entities included, so
                // normalizeValue can decode them without checks.
                const Step s = reference(p, e, next, decoded, length);
                if (s != Step::Done)
                    return s;
                needsWork = true;
                p = next;
                continue;
            }
            if (c >= 0x80) {
                const int n = utf8Length(p, e);
                if (n < 0)
                    return Step::NeedMore;
                if (n == 0)
                    return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
                p += n;
                continue;
            }
            if (c == '\t' || c == '\n' || c == '\r') {
                needsWork = true;
                ++p;
                continue;
            }
            // '<' and control bytes other than tab, LF and CR are errors in a value.
            return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
        }
    }

    // Decodes references and turns white-space characters into spaces (CR LF into one), in
    // place: the result is never longer than the value as written.
    void normalizeValue(RawAttribute& a)
    {
        // For the value "a&#10;b" followed by a tab and "c", the result is "a", LF, "b", a space,
        // "c": a decoded reference keeps its character, and only white space written as is becomes
        // a space.
        char* w = a.value;
        const unsigned char* r = reinterpret_cast<const unsigned char*>(a.value);
        const unsigned char* const e = r + a.valueLength;
        while (r < e) {
            const unsigned char c = *r;
            if (c == '&') {
                char decoded[4];
                int length = 0;
                const unsigned char* next = nullptr;
                reference(r, e + 1, next, decoded, length); // checked while scanning
                std::memcpy(w, decoded, static_cast<std::size_t>(length));
                w += length;
                r = next;
            } else if (c == '\r') {
                *w++ = ' ';
                r += (r + 1 < e && r[1] == '\n') ? 2 : 1;
            } else if (c == '\t' || c == '\n') {
                *w++ = ' ';
                ++r;
            } else {
                *w++ = static_cast<char>(c);
                ++r;
            }
        }
        a.valueLength = static_cast<std::size_t>(w - a.value);
    }

    Step startTag(const unsigned char* tag, const unsigned char* e)
    {
        // The whole tag is scanned before any state changes. A NeedMore leaves m_pos at '<', so
        // after the fill the tag is rescanned from its start against the moved buffer.
        const unsigned char* p = tag + 1;
        QName element;
        Step s = scanName(p, e, element);
        if (s != Step::Done)
            return s;
        m_raw.clear();
        bool empty = false;
        for (;;) {
            const unsigned char* before = p;
            while (p < e && isSpace(*p))
                ++p;
            if (p == e)
                return Step::NeedMore;
            if (*p == '>') {
                ++p;
                break;
            }
            if (*p == '/') {
                if (p + 1 == e)
                    return Step::NeedMore;
                if (p[1] != '>')
                    return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
                p += 2;
                empty = true;
                break;
            }
            // Attributes must be set off by white space: in `<a b="1"c="2">` the scan fails at c.
            if (p == before)
                return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
            RawAttribute a;
            s = scanName(p, e, a.name);
            if (s != Step::Done)
                return s;
            while (p < e && isSpace(*p))
                ++p;
            if (p == e)
                return Step::NeedMore;
            if (*p != '=')
                return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
            ++p;
            while (p < e && isSpace(*p))
                ++p;
            if (p == e)
                return Step::NeedMore;
            if (*p != '"' && *p != '\'')
                return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
            const unsigned char* close = nullptr;
            s = scanValue(p, e, close, a.needsWork);
            if (s != Step::Done)
                return s;
            // Points just past the opening quote, into the buffer.
            a.value = const_cast<char*>(reinterpret_cast<const char*>(p + 1));
            a.valueLength = static_cast<std::size_t>(close - p - 1);
            m_raw.push_back(a);
            p = close + 1;
        }
        // The whole tag is in the buffer: from here on nothing asks for more input, so the
        // values can be rewritten in place.
        m_pos = offset(p);
        const char* tagStart = reinterpret_cast<const char*>(tag);
        if (!acceptableName(element))
            return error("not well-formed (invalid token)", tagStart);
        // Sizes saved so that declarations made on this tag are undone at its end tag, or at once
        // for an empty tag.
        const std::size_t bindingsBefore = m_bindings.size();
        const std::size_t prefixesBefore = m_prefixes.size();
        const std::size_t urisBefore = m_uris.size();
        // Declarations are all recorded in this loop, before anything is resolved, so a prefix
        // declared on a tag applies to the tag's own name and to attributes written before the
        // declaration.
        for (RawAttribute& a : m_raw) {
            if (a.needsWork)
                normalizeValue(a);
            // Normalizing never lengthens a value, so this NUL lands at or before the closing
            // quote, inside the tag.
            a.value[a.valueLength] = '\0';
            if (!acceptableName(a.name))
                return error("not well-formed (invalid token)", tagStart);
            if (isDeclaration(a.name)) {
                s = declare(a, tagStart);
                if (s != Step::Done)
                    return s;
            }
        }
        // The depth is counted before the name is resolved; exceeding the limit is a refusal, not
        // an XML error.
        if (++m_depth > FastXmlLimits::kMaxDepth)
            return error("elements nested deeper than 100000 levels", tagStart, false);

        std::string_view elementUri;
        if (!resolve(element.prefix(), elementUri))
            return unbound(element.prefix(), tagStart);

        m_attributes.clear();
        for (const RawAttribute& a : m_raw) {
            if (isDeclaration(a.name))
                continue;
            FastXmlAttribute out { {}, a.name.local(), a.name.prefix(), a.value, a.valueLength };
            // Unprefixed attributes keep an empty namespace: the default namespace does not apply
            // to them.
            if (a.name.colon != std::string_view::npos && !resolve(out.prefix, out.ns))
                return unbound(out.prefix, tagStart);
            m_attributes.push_back(out);
        }
        if (!checkDuplicates(tagStart))
            return Step::Error;

        m_rootSeen = true;
        m_eventStart = offset(tag);
        FastXmlStartTag event(*m_owner);
        event.ns = elementUri;
        event.local = element.local();
        event.m_attributes = m_attributes.data();
        event.m_count = m_attributes.size();
        m_sink->startElement(event);
        if (m_sink->stopped())
            return Step::Stopped;
        // An empty element gets its end event at once, and nothing is pushed onto m_elements.
        if (empty) {
            m_sink->endElement(elementUri, element.local());
            if (m_sink->stopped())
                return Step::Stopped;
            popBindings(bindingsBefore, prefixesBefore, urisBefore);
            --m_depth;
            return Step::Done;
        }
        // elementUri views m_uris, is kXmlNamespace, or is empty. Only arena URIs are kept as
        // offsets, since the arena may change before the end tag.
        const bool xmlNs = elementUri.data() == kXmlNamespace.data();
        const bool inArena = !elementUri.empty() && !xmlNs;
        OpenElement open { m_names.size(), element.length, element.length - element.local().size(),
            inArena ? static_cast<std::size_t>(elementUri.data() - m_uris.data()) : 0,
            inArena ? elementUri.size() : 0, xmlNs, bindingsBefore, prefixesBefore, urisBefore };
        // The raw name is copied because the buffer bytes may be discarded before the end tag
        // arrives.
        m_names.append(element.data, element.length);
        m_elements.push_back(open);
        return Step::Done;
    }

    void popBindings(std::size_t bindings, std::size_t prefixes, std::size_t uris)
    {
        // Nothing is done when the tag declared nothing, so the resolution cache survives.
        if (m_bindings.size() != bindings) {
            m_bindings.resize(bindings);
            m_prefixes.resize(prefixes);
            m_uris.resize(uris);
            m_cacheValid = false;
        }
    }

    // Two attributes with the same name, or with prefixes bound to the same URI and the same
    // local name; namespace declarations of the same prefix.
    bool checkDuplicates(const char* tagStart)
    {
        // m_raw includes declarations, m_attributes does not. Up to 32 attributes are compared
        // pairwise; larger tags are sorted. With xmlns:a="u" and xmlns:b="u", attributes a:x and
        // b:x collide as (x, u).
        const std::size_t n = m_raw.size();
        if (n < 2)
            return true;
        if (n <= 32) {
            // Two attributes of the same name as written also have the same expanded name, which the
            // second loop compares; only namespace declarations, not among those, are compared here.
            for (std::size_t i = 0; i < n; ++i) {
                if (!isDeclaration(m_raw[i].name))
                    continue;
                for (std::size_t j = i + 1; j < n; ++j)
                    if (sameBytes(m_raw[i].name.whole(), m_raw[j].name.whole()))
                        return fail(
                            "duplicate attribute", offset(reinterpret_cast<const unsigned char*>(tagStart)));
            }
            const std::size_t m = m_attributes.size();
            for (std::size_t i = 0; i < m; ++i)
                for (std::size_t j = i + 1; j < m; ++j)
                    if (sameBytes(m_attributes[i].local, m_attributes[j].local)
                        && sameBytes(m_attributes[i].ns, m_attributes[j].ns))
                        return fail(
                            "duplicate attribute", offset(reinterpret_cast<const unsigned char*>(tagStart)));
            return true;
        }
        std::vector<std::string_view> names;
        names.reserve(n);
        for (const RawAttribute& a : m_raw)
            names.push_back(a.name.whole());
        std::sort(names.begin(), names.end());
        if (std::adjacent_find(names.begin(), names.end()) != names.end())
            return fail("duplicate attribute", offset(reinterpret_cast<const unsigned char*>(tagStart)));
        std::vector<std::pair<std::string_view, std::string_view>> expanded;
        expanded.reserve(m_attributes.size());
        for (const FastXmlAttribute& a : m_attributes)
            expanded.emplace_back(a.local, a.ns);
        std::sort(expanded.begin(), expanded.end());
        if (std::adjacent_find(expanded.begin(), expanded.end()) != expanded.end())
            return fail("duplicate attribute", offset(reinterpret_cast<const unsigned char*>(tagStart)));
        return true;
    }

    Step endTag(const unsigned char* tag, const unsigned char* e)
    {
        // p starts after "</".
        const unsigned char* p = tag + 2;
        QName name;
        Step s = scanName(p, e, name);
        if (s != Step::Done)
            return s;
        while (p < e && isSpace(*p))
            ++p;
        if (p == e)
            return Step::NeedMore;
        if (*p != '>')
            return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
        if (m_elements.empty())
            return error(m_rootSeen ? "junk after document element" : "not well-formed (invalid token)",
                reinterpret_cast<const char*>(tag));
        const OpenElement& open = m_elements.back();
        // Raw names are compared, prefix included, so `<a:x>` closed by `</b:x>` mismatches even
        // when both prefixes are bound to one URI.
        if (!sameBytes(std::string_view(m_names).substr(open.nameOffset, open.nameLength), name.whole()))
            return error("mismatched tag", reinterpret_cast<const char*>(tag));
        m_pos = offset(p + 1);
        m_eventStart = offset(tag);
        const std::string_view uri = open.xmlNamespace
            ? kXmlNamespace
            : std::string_view(m_uris).substr(open.uriOffset, open.uriLength);
        // The sink is called before the bindings are popped, so the URI view it receives still
        // points at live arena bytes.
        m_sink->endElement(uri,
            std::string_view(m_names).substr(
                open.nameOffset + open.localOffset, open.nameLength - open.localOffset));
        if (m_sink->stopped())
            return Step::Stopped;
        popBindings(open.bindings, open.prefixArena, open.uriArena);
        m_names.resize(open.nameOffset);
        m_elements.pop_back();
        --m_depth;
        return Step::Done;
    }

    Step markup()
    {
        const unsigned char* p = at(m_pos);
        const unsigned char* const e = at(m_end);
        // Two bytes are needed to tell an end tag, declaration, instruction or start tag apart.
        if (e - p < 2)
            return Step::NeedMore;
        switch (p[1]) {
        case '/':
            return endTag(p, e);
        case '!':
            return markupDeclaration(p + 2, e);
        case '?':
            return processingInstruction(p + 2, e);
        default:
            // A second root element is junk, as in expat.
            if (m_depth == 0 && m_rootSeen)
                return error("junk after document element", reinterpret_cast<const char*>(p));
            return startTag(p, e);
        }
    }

    // ---- start of input ----

    // The encoding signature and XML declaration. Anything but UTF-8 and a declaration of the
    // usual shape goes to expat.
    Step prolog()
    {
        // At least 64 bytes, or all input if shorter, are gathered so the signature and the start
        // of a declaration can be judged; m_keepAll keeps them at offset 0.
        while (m_end < 64 && !m_eof) {
            if (!fill())
                return Step::Error;
        }
        const unsigned char* p = at(0);
        const unsigned char* const e = at(m_end);
        const std::size_t size = m_end;
        // A UTF-16 byte-order mark goes to fallback.
        if (size >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE)))
            return fallback();
        // A zero in either of the first two bytes is how UTF-16 or UTF-32 text without a signature
        // begins, so it goes to fallback too.
        if ((size >= 1 && p[0] == 0) || (size >= 2 && p[1] == 0))
            return fallback();
        // A UTF-8 signature is stepped over.
        if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
            p += 3;
        static constexpr std::string_view kOpen = "<?xml";
        const std::string_view rest(reinterpret_cast<const char*>(p), static_cast<std::size_t>(e - p));
        // "<?xml" not followed by more of a name: the declaration (or something expat must judge).
        const auto after = [&] { return static_cast<unsigned char>(rest[kOpen.size()]); };
        // "<?xml" followed by a non-name byte is the declaration; "<?xml-stylesheet" continues the
        // name and is scanned later as an instruction.
        if (rest.substr(0, kOpen.size()) == kOpen
            && (rest.size() == kOpen.size() || (!(kTables.name[after()] & 2) && after() < 0x80))) {
            std::size_t end = 0;
            // More input is read until "?>" appears, the input ends, or more than 4096 bytes are
            // pending; a declaration that never closes goes to fallback.
            for (;;) {
                const std::string_view now(
                    reinterpret_cast<const char*>(p), static_cast<std::size_t>(at(m_end) - p));
                end = now.find("?>");
                if (end != std::string_view::npos || m_eof)
                    break;
                const std::size_t from = offset(p);
                if (m_end - from > 4096)
                    break;
                if (!fill())
                    return Step::Error;
                // p is rebuilt from its offset because fill may have moved the buffer by growing
                // it.
                p = at(from);
            }
            if (end == std::string_view::npos)
                return fallback();
            const std::string_view declaration(reinterpret_cast<const char*>(p), end + 2);
            if (!usualDeclaration(declaration))
                return fallback();
            p += declaration.size();
        }
        m_pos = offset(p);
        // From here, consumed bytes may be discarded on fill.
        m_keepAll = false;
        return Step::Done;
    }

    Step fallback()
    {
        // Set before any event reaches the sink, since only the prolog returns this status.
        m_result.status = FastXmlResult::Status::NeedsFallback;
        return Step::Error;
    }

    // <?xml version="..." encoding="UTF-8" standalone="yes|no"?> with the encoding and
    // standalone parts optional and either quote: a shape expat always accepts.
    static bool usualDeclaration(std::string_view d)
    {
        // A version is required after white space and may hold only letters, digits, '.', '-' and
        // '_'; the encoding is accepted only as "utf-8" in any letter case; standalone only as yes
        // or no. `encoding="ISO-8859-1"` goes to expat.
        std::size_t i = 5; // after "<?xml"
        auto spaces = [&] {
            const std::size_t start = i;
            while (i < d.size() && isSpace(static_cast<unsigned char>(d[i])))
                ++i;
            return i > start;
        };
        auto pseudo = [&](std::string_view name, std::string_view& value) {
            if (d.substr(i, name.size()) != name)
                return false;
            i += name.size();
            spaces();
            if (i >= d.size() || d[i] != '=')
                return false;
            ++i;
            spaces();
            if (i >= d.size() || (d[i] != '"' && d[i] != '\''))
                return false;
            const char quote = d[i++];
            const std::size_t close = d.find(quote, i);
            if (close == std::string_view::npos)
                return false;
            value = d.substr(i, close - i);
            i = close + 1;
            return true;
        };
        std::string_view version, encoding, standalone;
        if (!spaces() || !pseudo("version", version) || version.empty())
            return false;
        for (char c : version)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                    || c == '-' || c == '_'))
                return false;
        bool spaced = spaces();
        if (spaced && d.substr(i, 8) == "encoding") {
            if (!pseudo("encoding", encoding) || encoding.size() != 5)
                return false;
            for (std::size_t k = 0; k < 5; ++k) {
                const char c = encoding[k];
                const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                // Letters are lowercased by setting bit 0x20, while '-' and '8' are compared as
                // they are.
                if ((letter ? static_cast<char>(c | 0x20) : c) != "utf-8"[k])
                    return false;
            }
            spaced = spaces();
        }
        if (spaced && d.substr(i, 10) == "standalone") {
            if (!pseudo("standalone", standalone) || (standalone != "yes" && standalone != "no"))
                return false;
            spaces();
        }
        // After the last part, only white space and then exactly "?>" may remain.
        return d.substr(i) == "?>";
    }

    // ---- driver ----

    FastXmlResult run(const FastXmlSource& source, FastXmlSink& sink, FastXmlScanner& owner)
    {
        // Each scan starts from scratch, so one scanner can read many inputs one after another,
        // keeping its buffer unless that grew past kKeptBuffer.
        m_owner = &owner;
        m_source = &source;
        m_sink = &sink;
        m_result = {};
        m_pos = m_end = 0;
        m_eof = false;
        m_keepAll = true;
        m_discarded = m_discardedLines = m_lastLineStart = 0;
        m_eventStart = 0;
        m_depth = 0;
        m_rootSeen = false;
        m_inCdata = false;
        m_elements.clear();
        m_names.clear();
        m_bindings.clear();
        m_prefixes.clear();
        m_uris.clear();
        m_cacheValid = false;
        // A buffer grown for one long tag is not kept for the inputs after it.
        if (m_capacity > kKeptBuffer)
            m_buffer.reset();
        if (!m_buffer) {
            m_capacity = kInitialBuffer;
            m_buffer.reset(new char[m_capacity + 1]);
        }

        // Fallback, a failed read or a too-long declaration ends the scan here.
        if (prolog() != Step::Done)
            return finish();
        for (;;) {
            Step s;
            if (m_pos == m_end) {
                if (m_eof)
                    break;
                if (!fill())
                    return finish();
                continue;
            }
            // CDATA is checked first, since a '<' inside it is content, not markup.
            if (m_inCdata)
                s = cdata();
            else if (m_buffer[m_pos] == '<')
                s = markup();
            else if (m_depth > 0)
                s = text();
            else
                s = outsideText();
            if (s == Step::Done)
                continue;
            if (s == Step::NeedMore) {
                // A construct still cut at the end of input is reported at m_pos, where it begins.
                if (m_eof) {
                    fail(m_inCdata ? "unclosed CDATA section" : "unclosed token", m_pos);
                    return finish();
                }
                if (!fill())
                    return finish();
                continue;
            }
            if (s == Step::Stopped) {
                m_result.status = FastXmlResult::Status::Stopped;
                // A stop is reported at the start of the event the sink was handling.
                setPosition(m_eventStart);
            }
            return finish();
        }
        // At the end of input a root element must have been seen and closed.
        if (m_inCdata)
            fail("unclosed CDATA section", m_pos);
        else if (!m_rootSeen || m_depth > 0)
            fail("no element found", m_pos);
        return finish();
    }

    FastXmlResult finish()
    {
        // Source and sink are not kept past the call.
        m_source = nullptr;
        m_sink = nullptr;
        return std::move(m_result);
    }

    const char** expatAttributes(const FastXmlAttribute* attributes, std::size_t count)
    {
        // Builds expat's namespace-mode array: names "uri, separator, local" (or the local name
        // alone), NUL-terminated, alternating with value pointers and ended by a null.
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i)
            total += attributes[i].ns.size() + attributes[i].local.size() + 2;
        m_expatNames.clear();
        m_expatNames.reserve(total);
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < count; ++i) {
            const FastXmlAttribute& a = attributes[i];
            starts.push_back(m_expatNames.size());
            if (!a.ns.empty()) {
                m_expatNames.append(a.ns);
                m_expatNames.push_back(kSeparator);
            }
            m_expatNames.append(a.local);
            m_expatNames.push_back('\0');
        }
        m_expatArray.clear();
        // Pointers are taken only after all names are appended, since appending may move the
        // string; they stay valid until the next build.
        for (std::size_t i = 0; i < count; ++i) {
            m_expatArray.push_back(m_expatNames.data() + starts[i]);
            m_expatArray.push_back(attributes[i].value);
        }
        m_expatArray.push_back(nullptr);
        return m_expatArray.data();
    }

    FastXmlScanner* m_owner = nullptr;
};

const char* FastXmlStartTag::find(std::string_view ns, std::string_view local) const
{
    // A linear search over byte comparisons; namespace declarations are not among the attributes,
    // and null means absent.
    for (std::size_t i = 0; i < m_count; ++i)
        if (sameBytes(m_attributes[i].local, local) && sameBytes(m_attributes[i].ns, ns))
            return m_attributes[i].value;
    return nullptr;
}

const char** FastXmlStartTag::expatAttributes() const
{
    // Built on first request and cached in the event; it shares the scanner's storage, so a later
    // start tag that builds again replaces it.
    if (!m_expat)
        m_expat = m_scanner.m_impl->expatAttributes(m_attributes, m_count);
    return m_expat;
}

FastXmlScanner::FastXmlScanner()
    : m_impl(std::make_unique<Impl>())
{
}

FastXmlScanner::~FastXmlScanner() = default;

FastXmlResult FastXmlScanner::scan(const FastXmlSource& source, FastXmlSink& sink)
{
    return m_impl->run(source, sink, *this);
}

std::string_view FastXmlScanner::consumed() const
{
    // While m_keepAll holds, through the prolog and so after NeedsFallback, this is every byte the
    // source has given; later it is only what remains since the last discard.
    return std::string_view(m_impl->m_buffer.get(), m_impl->m_end);
}

} // namespace lexomira::documents
