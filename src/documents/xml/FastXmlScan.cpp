/*
 * Scans the body of the document. run resets the state, calls prolog, then loops over the buffer.
 * At m_pos it dispatches to cdata inside a CDATA section, to markup at '<', to text inside the
 * root and to outsideText elsewhere. Each step either finishes its token and moves m_pos past it,
 * or returns NeedMore with m_pos at an unfinished token; run then refills the buffer and the step
 * starts again there. Open elements keep their names in m_names. Namespace bindings go onto
 * m_bindings with their bytes in m_prefixes and m_uris, so closing an element undoes its bindings
 * by truncating all three to recorded sizes.
 */
#include "documents/xml/FastXmlScan.h"

#include "documents/xml/SameBytes.h"
#include "documents/xml/XmlNamespace.h"

#include <algorithm>

namespace lexomira::documents {

// Decodes the reference at p (which is '&') into out; sets `end` past the ';'.
inline Step FastXmlScanner::Impl::reference(
    const unsigned char* p, const unsigned char* e, const unsigned char*& end, char* out, int& outLength)
{
    // Handles character references, decimal or hex after a lowercase 'x'. The value saturates at
    // 0x110000 so a long run of digits cannot overflow; it then stays out of range and isXmlChar
    // refuses it. Example: "&#x41;" gives 'A', one byte, and "&#65536;" gives four UTF-8 bytes,
    // the most `out` receives.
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
            if (value >= 0x110000)
                value = 0x110000;
        }
        if (q == digits || *q != ';')
            return error("not well-formed (invalid token)", reinterpret_cast<const char*>(q));
        if (!isXmlChar(value))
            return error("reference to invalid character number", reinterpret_cast<const char*>(p));
        outLength = utf8::putUtf8(value, out);
        end = q + 1;
        return Step::Done;
    }
    // Only the five predefined entities decode. Any other valid name is an undefined entity, and
    // an invalid name is not well-formed, with expat's two different messages.
    QName name;
    const unsigned char* n = q;
    const Step s = scanName(n, e, name);
    if (s != Step::Done)
        return s;
    if (*n != ';')
        return error("not well-formed (invalid token)", reinterpret_cast<const char*>(n));
    const std::string_view w = name.whole();
    char c;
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

// Character data inside the root element, up to the next '<' or the end of the buffer.
inline Step FastXmlScanner::Impl::text()
{
    const unsigned char* p = at(m_pos);
    const unsigned char* const e = at(m_end);
    const unsigned char* segment = p;
    for (;;) {
        p = skipPlainText(p, e);
        if (p == e) {
            m_pos = m_end;
            return deliver(reinterpret_cast<const char*>(segment), static_cast<std::size_t>(p - segment))
                ? Step::Done
                : Step::Stopped;
        }
        const unsigned char c = *p;
        if (c == '<') {
            m_pos = offset(p);
            return deliver(reinterpret_cast<const char*>(segment), static_cast<std::size_t>(p - segment))
                ? Step::Done
                : Step::Stopped;
        }
        // A ']' may begin "]]>", which text must not contain. With fewer than three bytes left and
        // more input to come, the text so far is delivered and the ']' is judged after the next
        // read.
        if (c == ']') {
            if (e - p < 3 && !m_eof)
                return pause(segment, p);
            if (e - p >= 3 && p[1] == ']' && p[2] == '>')
                return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
            ++p;
            continue;
        }
        // The text before the reference is delivered first. If the buffer ends inside the
        // reference, m_pos goes back to the '&' without any byte being delivered twice.
        if (c == '&') {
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
        // Any other byte goes to the step that text shares with CDATA: non-ASCII characters, line
        // ends and refusals.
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

// What text and CDATA share: steps over a non-ASCII character, or delivers a line end as LF (CR LF
// and a lone CR alike). Wait: the buffer ends inside the character; Invalid: not an XML character.
inline FastXmlScanner::Impl::CharacterStep FastXmlScanner::Impl::characterDataStep(
    const unsigned char*& p, const unsigned char* e, const unsigned char*& segment)
{
    // utf8Length gives the length of the sequence, a negative value when the buffer ends inside
    // it, and 0 when it is malformed. At the end of input, an incomplete sequence counts as
    // malformed.
    const unsigned char c = *p;
    if (c >= 0x80) {
        const int n = utf8Length(p, e);
        if (n > 0) {
            p += n;
            return CharacterStep::Next;
        }
        return n < 0 && !m_eof ? CharacterStep::Wait : CharacterStep::Invalid;
    }
    // Among ASCII bytes only CR is handled here; any other ASCII byte that reaches this point is
    // refused.
    if (c != '\r')
        return CharacterStep::Invalid;
    // A CR at the end of the buffer waits, because the LF that may follow decides whether one or
    // two bytes are consumed. Example: "a\r\nb" delivers "a", then "\n", and resumes at 'b'.
    if (p + 1 == e && !m_eof)
        return CharacterStep::Wait;
    if (!deliver(reinterpret_cast<const char*>(segment), static_cast<std::size_t>(p - segment))
        || !deliver("\n", 1))
        return CharacterStep::Stopped;
    p += (p + 1 < e && p[1] == '\n') ? 2 : 1;
    segment = p;
    return CharacterStep::Next;
}

// Delivers the text before p and waits for more input to judge what is at p.
inline Step FastXmlScanner::Impl::pause(const unsigned char* segment, const unsigned char* p)
{
    // m_pos is set before anything is delivered, so after the refill the step restarts at p and
    // the delivered text is not repeated.
    m_pos = offset(p);
    if (!deliver(reinterpret_cast<const char*>(segment), static_cast<std::size_t>(p - segment)))
        return Step::Stopped;
    return Step::NeedMore;
}

inline Step FastXmlScanner::Impl::cdata()
{
    const unsigned char* p = at(m_pos);
    const unsigned char* const e = at(m_end);
    const unsigned char* segment = p;
    for (;;) {
        // Bytes not flagged in kTables.cdata are passed over in a tight loop; only flagged bytes
        // are examined below.
        while (p < e && !kTables.cdata[*p])
            ++p;
        // At the end of the buffer the section stays open: the text so far is delivered and
        // m_inCdata stays set. run then comes back here after the next read, or reports the
        // section as unclosed at the end.
        if (p == e)
            return pause(segment, p);
        const unsigned char c = *p;
        if (c == ']') {
            // A ']' this close to the end may start "]]>", so it waits for more input unless the
            // input is over.
            if (e - p < 3)
                return m_eof ? error("unclosed CDATA section", reinterpret_cast<const char*>(e))
                             : pause(segment, p);
            if (p[1] == ']' && p[2] == '>') {
                if (!deliver(reinterpret_cast<const char*>(segment), static_cast<std::size_t>(p - segment)))
                    return Step::Stopped;
                m_pos = offset(p + 3);
                m_inCdata = false;
                return Step::Done;
            }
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
inline Step FastXmlScanner::Impl::outsideText()
{
    const unsigned char* p = at(m_pos);
    const unsigned char* const e = at(m_end);
    // Before and after the root element only white space is allowed; stopping at '<' without
    // consuming it lets run dispatch the markup.
    while (p < e && isSpace(*p))
        ++p;
    m_pos = offset(p);
    if (p == e || *p == '<')
        return Step::Done;
    return error(m_rootSeen ? "junk after document element" : "not well-formed (invalid token)",
        reinterpret_cast<const char*>(p));
}

// The URI bound to a prefix (the default namespace for an empty prefix); false when unbound.
inline bool FastXmlScanner::Impl::resolve(std::string_view prefix, std::string_view& uri)
{
    // A one-entry cache holds the last non-empty prefix found. It is cleared whenever bindings are
    // added or popped, because its views point into m_prefixes and m_uris, which may then move or
    // shrink.
    if (m_cacheValid && sameBytes(prefix, m_cachedPrefix)) {
        uri = m_cachedUri;
        return true;
    }
    // Searching from the back finds the innermost binding, so a redeclared prefix shadows the
    // outer one until its element closes.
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
    // An unbound empty prefix means no namespace, and "xml" is bound without any declaration. Any
    // other unbound prefix makes this return false so the caller reports it.
    if (prefix.empty()) {
        uri = {};
        return true;
    }
    if (prefix == "xml") {
        uri = kXmlNamespace;
        return true;
    }
    return false;
}

// A namespace declaration as expat accepts it.
inline Step FastXmlScanner::Impl::declare(const RawAttribute& a, const char* tagStart)
{
    // For xmlns:p the prefix is the local part p; for plain xmlns it is empty. An empty URI with
    // the empty prefix undeclares the default namespace: a binding with an empty URI is pushed, so
    // unprefixed element names inside resolve to no namespace.
    const std::string_view prefix
        = a.name.colon == std::string_view::npos ? std::string_view() : a.name.local();
    const std::string_view uri(a.value, a.valueLength);
    if (prefix == "xmlns" || uri == kXmlnsNamespace)
        return error("reserved prefix (xmlns) must not be declared or undeclared", tagStart);
    if (prefix == "xml") {
        if (uri != kXmlNamespace)
            return error(
                "reserved prefix (xml) must not be undeclared or bound to another namespace name", tagStart);
        return Step::Done;
    }
    if (uri == kXmlNamespace)
        return error("prefix must not be bound to one of the reserved namespace names", tagStart);
    if (!prefix.empty() && uri.empty())
        return error("must not undeclare prefix", tagStart);
    // The binding holds offsets into the two arenas rather than views, so later appends that move
    // the arenas leave it valid.
    Binding b { m_prefixes.size(), prefix.size(), m_uris.size(), uri.size() };
    m_prefixes.append(prefix);
    m_uris.append(uri);
    m_bindings.push_back(b);
    m_cacheValid = false;
    return Step::Done;
}

// Scans one attribute value at p (the opening quote); checks it and notes whether it must be
// normalized. `end` is set to the closing quote.
inline Step FastXmlScanner::Impl::scanValue(
    const unsigned char* p, const unsigned char* e, const unsigned char*& end, bool& needsWork)
{
    // Only validates; nothing is written here, because a NeedMore makes startTag scan the whole
    // tag again after the buffer may have moved.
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
            const Step s = reference(p, e, next, decoded, length);
            if (s != Step::Done)
                return s;
            // Any reference, even "&lt;", forces the rewrite, since its decoded form is shorter.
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
        // Literal tab, LF and CR become spaces in normalizeValue.
        if (c == '\t' || c == '\n' || c == '\r') {
            needsWork = true;
            ++p;
            continue;
        }
        return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
    }
}

// Decodes references and turns white-space characters into spaces (CR LF into one), in
// place: the result is never longer than the value as written.
inline void FastXmlScanner::Impl::normalizeValue(RawAttribute& a)
{
    // Writes over the bytes just read. Each reference is at least as long as what it decodes to
    // ("&lt;" is 4 bytes for 1, "&#65536;" is 8 for 4), so w never passes r. A character reference
    // to a tab or LF stays that character; only literal white space becomes a space.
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

inline Step FastXmlScanner::Impl::startTag(const unsigned char* tag, const unsigned char* e)
{
    // The first pass scans the name and every attribute without writing anything, because any
    // NeedMore restarts it from the '<' once the buffer has been refilled. Names are judged,
    // values rewritten and namespaces bound only after the whole tag is present.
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
        // Each attribute must be separated from what precedes it by white space; for example, "<a
        // x='1'y='2'>" is refused at the 'y'.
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
        // value points at the first byte after the opening quote. The const_cast lets
        // normalizeValue and the NUL terminator write into the buffer.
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
    const std::size_t bindingsBefore = m_bindings.size();
    const std::size_t prefixesBefore = m_prefixes.size();
    const std::size_t urisBefore = m_uris.size();
    // Declarations are bound before any name is resolved, so a tag's own xmlns attributes apply to
    // the tag and to its other attributes.
    for (RawAttribute& a : m_raw) {
        if (a.needsWork)
            normalizeValue(a);
        // The NUL lands on the closing quote, or inside the value when normalizing shortened it,
        // so the write stays within the tag.
        a.value[a.valueLength] = '\0';
        if (!acceptableName(a.name))
            return error("not well-formed (invalid token)", tagStart);
        if (isDeclaration(a.name)) {
            s = declare(a, tagStart);
            if (s != Step::Done)
                return s;
        }
    }
    // The depth counts this element from here on; the empty-element path below and endTag take it
    // back.
    if (++m_depth > FastXmlLimits::kMaxDepth)
        return error("elements nested deeper than 100000 levels", tagStart, false);

    std::string_view elementUri;
    if (!resolve(element.prefix(), elementUri))
        return unbound(element.prefix(), tagStart);

    m_attributes.clear();
    for (const RawAttribute& a : m_raw) {
        if (isDeclaration(a.name))
            continue;
        // Unprefixed attributes stay in no namespace. Only a prefixed attribute name is resolved,
        // unlike the element name, which takes the default namespace.
        FastXmlAttribute out { {}, a.name.local(), a.name.prefix(), a.value, a.valueLength };
        if (a.name.colon != std::string_view::npos && !resolve(out.prefix, out.ns))
            return unbound(out.prefix, tagStart);
        m_attributes.push_back(out);
    }
    // Duplicates are judged partly on expanded names, so this check runs after resolution.
    if (!checkDuplicates(tagStart))
        return Step::Error;

    m_rootSeen = true;
    // m_eventStart marks the '<', so a stop requested by the sink is reported at the start of this
    // tag.
    m_eventStart = offset(tag);
    FastXmlStartTag event(*m_owner);
    event.ns = elementUri;
    event.local = element.local();
    event.m_attributes = m_attributes.data();
    event.m_count = m_attributes.size();
    m_sink->startElement(event);
    if (m_sink->stopped())
        return Step::Stopped;
    // An empty-element tag gives its start and end events at once and drops its bindings without
    // ever entering m_elements.
    if (empty) {
        m_sink->endElement(elementUri, element.local());
        if (m_sink->stopped())
            return Step::Stopped;
        popBindings(bindingsBefore, prefixesBefore, urisBefore);
        --m_depth;
        return Step::Done;
    }
    // The element URI is kept as an offset into m_uris, which holds until this element's bindings
    // are popped. The xml namespace lives outside that arena, and an empty URI needs no bytes, so
    // neither gets an offset.
    const bool xmlNs = elementUri.data() == kXmlNamespace.data();
    const bool inArena = !elementUri.empty() && !xmlNs;
    OpenElement open { m_names.size(), element.length, element.length - element.local().size(),
        inArena ? static_cast<std::size_t>(elementUri.data() - m_uris.data()) : 0,
        inArena ? elementUri.size() : 0, xmlNs, bindingsBefore, prefixesBefore, urisBefore };
    // The qualified name is kept as written, because the end tag must repeat it byte for byte,
    // prefix included.
    m_names.append(element.data, element.length);
    m_elements.push_back(open);
    return Step::Done;
}

inline void FastXmlScanner::Impl::popBindings(std::size_t bindings, std::size_t prefixes, std::size_t uris)
{
    // Nothing needs undoing when the element declared nothing, and the cache then stays valid.
    if (m_bindings.size() != bindings) {
        m_bindings.resize(bindings);
        m_prefixes.resize(prefixes);
        m_uris.resize(uris);
        m_cacheValid = false;
    }
}

// Two attributes with the same name, or with prefixes bound to the same URI and the same
// local name; namespace declarations of the same prefix.
inline bool FastXmlScanner::Impl::checkDuplicates(const char* tagStart)
{
    // Up to 32 attributes are compared pairwise; beyond that both lists are sorted to avoid the
    // quadratic cost. Example: a:id and b:id, with a and b bound to the same URI, are duplicates
    // although they are written differently.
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
    // This path sorts every written name, declarations included, so two xmlns:w or two plain x are
    // found here. It then sorts the expanded names of the other attributes.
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

inline Step FastXmlScanner::Impl::endTag(const unsigned char* tag, const unsigned char* e)
{
    // The end tag's name is scanned the same way as a start tag's, and only white space may follow
    // it before '>'.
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
    // An end tag with nothing open is junk after the root, or not well-formed when no root has
    // been seen yet.
    if (m_elements.empty())
        return error(m_rootSeen ? "junk after document element" : "not well-formed (invalid token)",
            reinterpret_cast<const char*>(tag));
    const OpenElement& open = m_elements.back();
    // Names are compared as written: "<w:p>" closed by "</p>" is a mismatch even if both resolve
    // to the same namespace.
    if (!sameBytes(std::string_view(m_names).substr(open.nameOffset, open.nameLength), name.whole()))
        return error("mismatched tag", reinterpret_cast<const char*>(tag));
    m_pos = offset(p + 1);
    m_eventStart = offset(tag);
    // The URI and local name are views into m_uris and m_names, so endElement is called before the
    // bindings and the name are popped.
    const std::string_view uri
        = open.xmlNamespace ? kXmlNamespace : std::string_view(m_uris).substr(open.uriOffset, open.uriLength);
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

inline Step FastXmlScanner::Impl::markup()
{
    const unsigned char* p = at(m_pos);
    const unsigned char* const e = at(m_end);
    // Two bytes are needed to tell end tags, declarations and processing instructions from start
    // tags.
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
        // A second top-level element is junk after the document element.
        if (m_depth == 0 && m_rootSeen)
            return error("junk after document element", reinterpret_cast<const char*>(p));
        return startTag(p, e);
    }
}

FastXmlResult FastXmlScanner::Impl::run(const FastXmlSource& source, FastXmlSink& sink, FastXmlScanner& owner)
{
    // Every piece of per-input state is reset here, so one scanner can scan input after input.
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

    if (prolog() != Step::Done)
        return finish();
    for (;;) {
        Step s;
        // An empty buffer is refilled; the loop exits only after a read has reported the end.
        if (m_pos == m_end) {
            if (m_eof)
                break;
            if (!fill())
                return finish();
            continue;
        }
        // m_inCdata is checked first, so a '<' inside a CDATA section is left to cdata rather than
        // read as markup.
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
            // This token is cut by the end of input. Inside CDATA the report is an unclosed
            // section; anywhere else it is an unclosed token.
            if (m_eof) {
                fail(m_inCdata ? "unclosed CDATA section" : "unclosed token", m_pos);
                return finish();
            }
            if (!fill())
                return finish();
            continue;
        }
        // A stop is reported at the start of the event that asked for it, not where scanning
        // halted.
        if (s == Step::Stopped) {
            m_result.status = FastXmlResult::Status::Stopped;
            setPosition(m_eventStart);
        }
        return finish();
    }
    // At the end there must have been a root element and it must be closed; an open CDATA section
    // is reported ahead of that.
    if (m_inCdata)
        fail("unclosed CDATA section", m_pos);
    else if (!m_rootSeen || m_depth > 0)
        fail("no element found", m_pos);
    return finish();
}

FastXmlResult FastXmlScanner::Impl::finish()
{
    // The source and sink belong to the caller and are used only during this scan, so the pointers
    // are cleared before returning.
    m_source = nullptr;
    m_sink = nullptr;
    return std::move(m_result);
}

const char* FastXmlStartTag::find(std::string_view ns, std::string_view local) const
{
    // A linear search. An unprefixed attribute has an empty ns, so find("", local) is how it is
    // found.
    for (std::size_t i = 0; i < m_count; ++i)
        if (sameBytes(m_attributes[i].local, local) && sameBytes(m_attributes[i].ns, ns))
            return m_attributes[i].value;
    return nullptr;
}

const char** FastXmlStartTag::expatAttributes() const
{
    // Built on the first call for this tag, into storage held by the scanner's Impl that the next
    // start tag's call overwrites.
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
    // After NeedsFallback, m_keepAll is still set and nothing has been dropped, so the buffer
    // holds every byte read since the scan began, including any UTF-8 signature.
    return std::string_view(m_impl->m_buffer.get(), m_impl->m_end);
}

} // namespace lexomira::documents
