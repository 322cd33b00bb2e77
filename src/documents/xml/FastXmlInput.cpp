/*
 * Keeps the input buffer and the error position for the scanner, and adds two services that rely
 * on expat. fill slides the unread bytes to the front of the buffer, unless the whole input is
 * being kept for a fallback. It doubles the buffer when one token fills it and then reads more.
 * countLines tallies the newlines in the bytes fill drops, so setPosition can turn a buffer offset
 * into a line and column over the whole input. Names with non-ASCII characters are judged by
 * parsing a small probe with expat. The expat-style attribute array is built on request into
 * storage the Impl reuses for every start tag.
 */
#include "documents/xml/FastXmlScan.h"

#include <algorithm>

namespace lexomira::documents {

FastXmlScanner::Impl::~Impl()
{
    if (m_nameParser)
        XML_ParserFree(m_nameParser);
}

// Makes room and reads more. False with m_result set when the pending token is too long.
bool FastXmlScanner::Impl::fill()
{
    // Once the prolog is done, the bytes already consumed are dropped. Their newlines are counted
    // first because setPosition only sees what is left in the buffer.
    if (m_pos > 0 && !m_keepAll) {
        countLines(0, m_pos);
        m_discarded += m_pos;
        std::memmove(m_buffer.get(), m_buffer.get() + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    // The buffer is full of one unfinished token. Doubling the buffer keeps the unread bytes and
    // makes room for the rest; the limit stops this growth.
    if (m_end == m_capacity) {
        if (m_end - m_pos >= FastXmlLimits::kMaxToken)
            return fail("markup longer than 16 MiB", m_pos, false);
        const std::size_t grown = m_capacity * 2;
        std::unique_ptr<char[]> bigger(new char[grown + 1]);
        std::memcpy(bigger.get(), m_buffer.get(), m_end);
        m_buffer = std::move(bigger);
        m_capacity = grown;
    }
    // A read of 0 only marks the end; run leaves its loop once m_pos has also caught up with
    // m_end.
    const std::int64_t got = (*m_source)(m_buffer.get() + m_end, m_capacity - m_end);
    if (got < 0) {
        m_result.status = FastXmlResult::Status::ReadFailed;
        return false;
    }
    // m_end is unchanged on a read of 0, so the caller sees the same bytes with m_eof set and can
    // judge a token cut by the end.
    if (got == 0)
        m_eof = true;
    m_end += static_cast<std::size_t>(got);
    return true;
}

// Along with the count, records the absolute offset of the byte after the last newline, so a later
// column is measured from there even when that line began in bytes already dropped.
void FastXmlScanner::Impl::countLines(std::size_t from, std::size_t to)
{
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
bool FastXmlScanner::Impl::fail(const char* message, std::size_t at, bool xmlError)
{
    // Limits and refusals are reported as Malformed just like XML errors; only XML errors get the
    // "XML error: " prefix.
    m_result.status = FastXmlResult::Status::Malformed;
    m_result.message = xmlError ? std::string("XML error: ") + message : std::string(message);
    setPosition(at);
    return false;
}

// Example: "<v:shape>" with no binding for v gives the message unbound prefix "v".
Step FastXmlScanner::Impl::unbound(std::string_view prefix, const char* at)
{
    const std::string message = "unbound prefix \"" + std::string(prefix) + '"';
    return error(message.c_str(), at);
}

void FastXmlScanner::Impl::setPosition(std::size_t at)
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

// Asks expat whether a name with non-ASCII characters is acceptable. The prefix and the local part
// are each written as an empty element inside <x>...</x>, so expat judges the characters without
// seeing the colon. The verdict is cached under the whole name, and a parser that cannot be
// created counts as a refusal.
bool FastXmlScanner::Impl::acceptableNonAsciiName(const QName& name)
{
    const std::string key(name.whole());
    if (auto it = m_nameVerdicts.find(key); it != m_nameVerdicts.end())
        return it->second;
    if (!m_nameParser)
        m_nameParser = XML_ParserCreateNS(nullptr, kSeparator);
    else
        XML_ParserReset(m_nameParser, nullptr);
    bool ok = false;
    if (m_nameParser) {
        std::string probe = "<x>";
        for (std::string_view part : { name.prefix(), name.local() }) {
            if (part.empty())
                continue;
            probe += '<';
            probe += part;
            probe += "/>";
        }
        probe += "</x>";
        ok = XML_Parse(m_nameParser, probe.data(), static_cast<int>(probe.size()), XML_TRUE) == XML_STATUS_OK;
    }
    // The cache is emptied rather than pruned at 1024 names, which bounds its size on inputs with
    // many distinct names.
    if (m_nameVerdicts.size() >= 1024)
        m_nameVerdicts.clear();
    m_nameVerdicts.emplace(key, ok);
    return ok;
}

// Writes each name as "uri\x01local" or "local", each followed by a NUL, into one string, then
// pairs pointers into that string with the values. Offsets are recorded and turned into pointers
// only after the string is complete, so its growth cannot leave a pointer stale. The next call
// overwrites the result.
const char** FastXmlScanner::Impl::expatAttributes(const FastXmlAttribute* attributes, std::size_t count)
{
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
    for (std::size_t i = 0; i < count; ++i) {
        m_expatArray.push_back(m_expatNames.data() + starts[i]);
        m_expatArray.push_back(attributes[i].value);
    }
    m_expatArray.push_back(nullptr);
    return m_expatArray.data();
}

} // namespace lexomira::documents
