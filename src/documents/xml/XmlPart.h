// Streams one XML part of a package through expat: DOCTYPE refused (so no entity beyond the five
// predefined ones can exist), nothing loaded from outside, depth capped. Namespace prefixes are
// resolved here rather than by expat, which halves expat's work on attribute-heavy parts.
#pragma once

#include "documents/DocumentReader.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

typedef struct XML_ParserStruct* XML_Parser;

namespace lexomira::documents {

class ByteSource;
class ZipEntryStream;

class XmlPartParser;
class FastXmlPartParser;
class FastXmlStartTag;

// An element name: namespace URI (empty when none) and local name.
struct XmlName {
    std::string_view ns;
    std::string_view local;
};

// The attributes of one start tag, looked up by namespace URI and local name.
class XmlAttributes {
public:
    // The value of the attribute, or null. Unprefixed attributes have no namespace.
    const char* find(std::string_view ns, std::string_view local) const;

    // Every attribute in document order, namespace declarations left out; an attribute whose
    // prefix is unbound is given the namespace "?". For checking the two parsers against each other.
    void forEach(
        const std::function<void(std::string_view ns, std::string_view local, std::string_view value)>& visit)
        const;

private:
    friend class XmlPartParser;
    friend class FastXmlPartParser;
    XmlAttributes(const char** raw, const XmlPartParser& parser)
        : m_raw(raw)
        , m_parser(&parser)
    {
    }
    explicit XmlAttributes(const FastXmlStartTag& tag)
        : m_fast(&tag)
    {
    }
    const char** m_raw = nullptr;
    const XmlPartParser* m_parser = nullptr;
    const FastXmlStartTag* m_fast = nullptr; // from the fast scanner: names already resolved
};

class XmlPartHandler {
public:
    virtual ~XmlPartHandler() = default;
    virtual void startElement(const XmlName& name, const XmlAttributes& attributes) = 0;
    virtual void endElement() = 0;
    virtual void characters(const char* data, int length) = 0;

    // Why the handler stopped the parse (None while it has not), for handlers that wrap another.
    ReadFailure stopFailure() const { return m_stopFailure; }
    const QString& stopDetail() const { return m_stopDetail; }

protected:
    // Stops the parse; `detail` is prefixed with the part name and followed by the position.
    void stop(ReadFailure failure, const QString& detail);

private:
    friend class XmlPartParser;
    friend class FastXmlPartParser;
    XML_Parser m_parser = nullptr; // null under the fast scanner
    ReadFailure m_stopFailure = ReadFailure::None;
    QString m_stopDetail;
    unsigned long m_stopLine = 0; // where the stopping event began
    unsigned long m_stopColumn = 0;
};

struct XmlLimits {
    static constexpr std::size_t kMaxDepth = 100000;
};

// XML bytes read in chunks from elsewhere than a zip entry (a flat document file).
struct XmlSource {
    QString name; // names the document in messages
    // Reads up to `capacity` bytes: the count read, 0 at the end, -1 on failure.
    std::function<std::int64_t(char* buffer, std::size_t capacity)> read;
    // After read returned -1: why.
    std::function<DocumentText()> failure;
};

// Parses the whole entry into the handler with the fast scanner (FastXml.h), or with expat for a part
// in another encoding than UTF-8. On failure fills `failure` with the part name, the reason and the
// line and column.
bool parseXmlPart(ZipEntryStream& stream, XmlPartHandler& handler, DocumentText& failure);

// The same for bytes that do not come from a zip entry.
bool parseXmlSource(const XmlSource& source, XmlPartHandler& handler, DocumentText& failure);

// The same through expat alone; `alreadyRead` holds the first bytes of the entry when the stream has
// been read from already.
bool parseXmlPartWithExpat(ZipEntryStream& stream, XmlPartHandler& handler, DocumentText& failure,
    std::string_view alreadyRead = {});
bool parseXmlSourceWithExpat(const XmlSource& source, XmlPartHandler& handler, DocumentText& failure,
    std::string_view alreadyRead = {});

// An XmlSource over a zip entry stream.
XmlSource xmlSourceOf(ZipEntryStream& stream);
// An XmlSource over a whole file, named `name` in messages.
XmlSource xmlSourceOf(const ByteSource& source, const QString& name);

} // namespace lexomira::documents
