/*
 * Handles what comes before and between elements other than text: the encoding signature and the
 * XML declaration at the start, comments, processing instructions and the "<!" forms. prolog runs
 * once before any other step and reads until it has 64 bytes or the end. It then either steps past
 * a UTF-8 signature and a declaration it can vouch for, or ends the scan with NeedsFallback. The
 * other methods are reached from markup with p just past "<!" or "<?". When the buffer ends before
 * their terminator they return NeedMore without moving m_pos, so run refills and calls them again
 * from the same '<'.
 */
#include "documents/xml/FastXmlScan.h"

#include <algorithm>

namespace lexomira::documents {

// Checks the characters of a comment or processing instruction body up to the terminator
// `close` ("--" or "?>"); sets `end` to the terminator.
Step FastXmlScanner::Impl::skipUntil(
    const unsigned char* p, const unsigned char* e, char first, char second, const unsigned char*& end)
{
    // Validates while it searches. Bytes below 0x20 other than tab, LF and CR are refused, and so
    // is malformed UTF-8. A UTF-8 sequence or a terminator cut by the buffer end asks for more
    // input, and the whole token is then scanned again.
    for (;;) {
        if (p == e)
            return Step::NeedMore;
        const unsigned char c = *p;
        if (c == static_cast<unsigned char>(first)) {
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

Step FastXmlScanner::Impl::comment(const unsigned char* p, const unsigned char* e)
{
    const unsigned char* end = nullptr;
    const Step s = skipUntil(p, e, '-', '-', end);
    if (s != Step::Done)
        return s;
    // Any "--" ends the search, and it is allowed only as part of "-->". For example, "a--b-->" is
    // refused at the first "--".
    if (end + 2 == e)
        return Step::NeedMore;
    if (end[2] != '>')
        return error("not well-formed (invalid token)", reinterpret_cast<const char*>(end));
    m_pos = offset(end + 3);
    return Step::Done;
}

Step FastXmlScanner::Impl::processingInstruction(const unsigned char* p, const unsigned char* e)
{
    QName target;
    const unsigned char* t = p;
    Step s = scanName(t, e, target);
    if (s != Step::Done)
        return s;
    // The target must be a name without a colon. A target spelled xml in any mix of case is
    // reserved; only the exact lowercase form gets expat's message about a misplaced declaration.
    if (target.colon != std::string_view::npos || !acceptableName(target))
        return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
    if (target.length == 3 && (target.data[0] | 0x20) == 'x' && (target.data[1] | 0x20) == 'm'
        && (target.data[2] | 0x20) == 'l')
        return error(std::string_view(target.data, 3) == "xml"
                ? "XML or text declaration not at start of entity"
                : "not well-formed (invalid token)",
            reinterpret_cast<const char*>(p));
    // Two bytes are needed to tell "?>" right after the target from the white space that must
    // otherwise follow it.
    if (t + 1 >= e)
        return Step::NeedMore;
    if (t[0] == '?' && t[1] == '>') {
        m_pos = offset(t + 2);
        return Step::Done;
    }
    if (!isSpace(*t))
        return error("not well-formed (invalid token)", reinterpret_cast<const char*>(t));
    const unsigned char* end = nullptr;
    s = skipUntil(t, e, '?', '>', end);
    if (s != Step::Done)
        return s;
    m_pos = offset(end + 2);
    return Step::Done;
}

Step FastXmlScanner::Impl::markupDeclaration(const unsigned char* p, const unsigned char* e)
{
    // p is after "<!".
    static constexpr std::string_view kComment = "--";
    static constexpr std::string_view kCdata = "[CDATA[";
    static constexpr std::string_view kDoctype = "DOCTYPE";
    const std::string_view available(reinterpret_cast<const char*>(p), static_cast<std::size_t>(e - p));
    // Each opener is compared only on the bytes present. So "<!-" at the end of the buffer matches
    // the start of "--" and waits for more input instead of being refused.
    for (std::string_view opener : { kComment, kCdata, kDoctype }) {
        const std::size_t n = std::min(opener.size(), available.size());
        if (available.substr(0, n) != opener.substr(0, n))
            continue;
        if (n < opener.size())
            return Step::NeedMore;
        if (opener == kComment)
            return comment(p + 2, e);
        // CDATA is legal only inside the root element. After the opener, run hands the following
        // bytes to cdata until m_inCdata is cleared.
        if (opener == kCdata) {
            if (m_depth == 0)
                return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
            m_inCdata = true;
            m_pos = offset(p + kCdata.size());
            return Step::Done;
        }
        // A DOCTYPE before the root is refused as a limit of this scanner, not as an XML error;
        // anywhere else the same bytes are simply not well-formed.
        if (m_depth == 0 && !m_rootSeen)
            return error("DOCTYPE not allowed", reinterpret_cast<const char*>(p - 2), false);
        return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p - 2));
    }
    return error("not well-formed (invalid token)", reinterpret_cast<const char*>(p));
}

// The encoding signature and XML declaration. Anything but UTF-8 and a declaration of the
// usual shape goes to expat.
Step FastXmlScanner::Impl::prolog()
{
    // 64 bytes are enough to see the signature and the start of a declaration. While m_keepAll is
    // set, fill keeps every byte, so consumed() can return them after a fallback.
    while (m_end < 64 && !m_eof) {
        if (!fill())
            return Step::Error;
    }
    const unsigned char* p = at(0);
    const unsigned char* const e = at(m_end);
    const std::size_t size = m_end;
    // A UTF-16 byte-order mark, or a zero byte in either of the first two places, is left to
    // expat.
    if (size >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE)))
        return fallback();
    if ((size >= 1 && p[0] == 0) || (size >= 2 && p[1] == 0))
        return fallback();
    // A UTF-8 signature is stepped over. Its bytes stay in the buffer, but m_pos starts after
    // them.
    if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;
    static constexpr std::string_view kOpen = "<?xml";
    const std::string_view rest(reinterpret_cast<const char*>(p), static_cast<std::size_t>(e - p));
    // "<?xml" not followed by more of a name: the declaration (or something expat must judge).
    const auto after = [&] { return static_cast<unsigned char>(rest[kOpen.size()]); };
    // The declaration may run past the first 64 bytes. More is read until "?>" appears, the input
    // ends, or 4096 bytes have been read past its start; anything still unfinished is then left to
    // expat.
    if (rest.substr(0, kOpen.size()) == kOpen
        && (rest.size() == kOpen.size() || (!(kTables.name[after()] & 2) && after() < 0x80))) {
        std::size_t end = 0;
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
            // fill may have moved the buffer while growing it, so p is recomputed from its offset.
            p = at(from);
        }
        // A declaration without "?>", or of any other shape, is not refused here; expat gives the
        // verdict and its own message.
        if (end == std::string_view::npos)
            return fallback();
        const std::string_view declaration(reinterpret_cast<const char*>(p), end + 2);
        if (!usualDeclaration(declaration))
            return fallback();
        p += declaration.size();
    }
    // Clearing m_keepAll lets fill drop consumed bytes from now on; no fallback is possible after
    // this point.
    m_pos = offset(p);
    m_keepAll = false;
    return Step::Done;
}

Step FastXmlScanner::Impl::fallback()
{
    m_result.status = FastXmlResult::Status::NeedsFallback;
    return Step::Error;
}

// <?xml version="..." encoding="UTF-8" standalone="yes|no"?> with the encoding and
// standalone parts optional and either quote: a shape expat always accepts.
bool FastXmlScanner::Impl::usualDeclaration(std::string_view d)
{
    // Example: <?xml version='1.0' encoding="Utf-8" standalone="no" ?> passes. encoding="UTF8"
    // fails on its length and encoding="latin1" on its letters, and each of these sends the input
    // to expat.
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
    // Each pseudo-attribute must follow white space, and they are accepted only in the order
    // version, encoding, standalone. The spaces after the last one are consumed, so only "?>" may
    // remain.
    bool spaced = spaces();
    if (spaced && d.substr(i, 8) == "encoding") {
        if (!pseudo("encoding", encoding) || encoding.size() != 5)
            return false;
        // Letters are lowered with | 0x20 before the comparison, while digits and '-' are compared
        // as written. So "UTF-8", "utf-8" and mixed-case forms match, and nothing else does.
        for (std::size_t k = 0; k < 5; ++k) {
            const char c = encoding[k];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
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
    return d.substr(i) == "?>";
}

} // namespace lexomira::documents
