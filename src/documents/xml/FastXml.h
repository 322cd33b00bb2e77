// A streaming XML scanner for package parts, built for speed on WordprocessingML: text runs and
// tags are found with tight table-driven loops over a chunk buffer, namespace prefixes are
// resolved against an explicit binding stack, and nothing is allocated per element once the
// buffers have grown to the document's shape.
//
// It delivers the events expat delivers with namespace processing (separator '\x01'): element
// and attribute names resolved, namespace declarations not reported as attributes, character
// data with line ends normalized, CDATA as character data, comments and processing
// instructions skipped. It refuses what expat refuses; a DOCTYPE is refused outright. The few
// inputs it does not decode itself (UTF-16, a declared encoding other than UTF-8, an XML
// declaration of unusual shape) are recognised before any event has been delivered, so the
// caller can hand the bytes read so far, and the rest, to expat instead.
//
// The gain, measured with bench/xml_speed over the main parts of the medium corpus (200 .docx of
// 10,000 words, 34 MB of XML; medians of 5 to 7 rounds on a shared 2-core machine): expat takes
// 3.6 to 4.2 times as long to parse them, 3.1 times as long to parse them into Word's text, and
// 1.55 times as long for the whole read of the main part from the zip (inflating, the same work
// for both, takes about 170 of the fast read's 440 ms).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lexomira::documents {

// Reads up to `capacity` bytes into `buffer`: the count read, 0 at the end, -1 on failure.
using FastXmlSource = std::function<std::int64_t(char* buffer, std::size_t capacity)>;

struct FastXmlLimits {
    // The longest single tag, comment, processing instruction or reference; text and CDATA are
    // streamed and have no limit.
    static constexpr std::size_t kMaxToken = 16 * 1024 * 1024;
    static constexpr std::size_t kMaxDepth = 100000;
};

// One attribute of a start tag. `value` is NUL-terminated, references decoded and white space
// normalized; it stays valid for the duration of the startElement call.
struct FastXmlAttribute {
    std::string_view ns; // namespace URI, empty for an unprefixed attribute
    std::string_view local;
    std::string_view prefix; // as written, empty when none
    const char* value;
    std::size_t valueLength;
};

class FastXmlScanner;

// A start tag as seen by the sink; valid only during the startElement call.
class FastXmlStartTag {
public:
    std::string_view ns; // namespace URI, empty when none
    std::string_view local;

    std::size_t attributeCount() const { return m_count; }
    const FastXmlAttribute& attribute(std::size_t i) const { return m_attributes[i]; }

    // The value of the attribute with this namespace URI and local name, or null.
    const char* find(std::string_view ns, std::string_view local) const;

    // The attributes as expat reports them with namespace processing: a NULL-terminated array
    // of name/value pairs, names "uri\x01local" or "local". Built on first use.
    const char** expatAttributes() const;

private:
    friend class FastXmlScanner;
    FastXmlStartTag(FastXmlScanner& scanner)
        : m_scanner(scanner)
    {
    }
    FastXmlScanner& m_scanner;
    const FastXmlAttribute* m_attributes = nullptr;
    std::size_t m_count = 0;
    mutable const char** m_expat = nullptr;
};

class FastXmlSink {
public:
    virtual ~FastXmlSink() = default;
    virtual void startElement(const FastXmlStartTag& tag) = 0;
    virtual void endElement(std::string_view ns, std::string_view local) = 0;
    virtual void characters(const char* data, int length) = 0;
    // Asked after every event: true ends the scan at once with Status::Stopped.
    virtual bool stopped() const = 0;
};

struct FastXmlResult {
    enum class Status {
        Ok,
        Malformed, // `message` says why ("mismatched tag", ...)
        Stopped, // the sink asked to stop
        ReadFailed, // the source returned -1
        NeedsFallback, // an encoding or declaration left to expat; no event was delivered
    };
    Status status = Status::Ok;
    std::string message;
    // For Malformed, where the error is; for Stopped, where the event that asked to stop began.
    // 1-based line, 1-based byte column.
    std::uint64_t line = 0;
    std::uint64_t column = 0;
};

class FastXmlScanner {
public:
    FastXmlScanner();
    ~FastXmlScanner();
    FastXmlScanner(const FastXmlScanner&) = delete;
    FastXmlScanner& operator=(const FastXmlScanner&) = delete;

    // Scans the whole input into the sink. The scanner can be reused for another input.
    FastXmlResult scan(const FastXmlSource& source, FastXmlSink& sink);

    // After Status::NeedsFallback: every byte the source gave so far, to be parsed again first.
    std::string_view consumed() const;

private:
    friend class FastXmlStartTag;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace lexomira::documents
