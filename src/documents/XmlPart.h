// Streams one XML part of a package through expat: namespaces resolved, DOCTYPE refused (so no
// entity beyond the five predefined ones can exist), nothing loaded from outside, depth capped.
#pragma once

#include "documents/DocumentReader.h"

#include <QString>

#include <cstddef>
#include <string_view>

typedef struct XML_ParserStruct* XML_Parser;

namespace lexomira::documents {

class ZipEntryStream;

// An element or attribute name split at expat's namespace separator.
struct XmlName {
    std::string_view ns;     // namespace URI, empty when none
    std::string_view local;

    static XmlName split(const char* expatName);
};

// The value of the attribute with this namespace and local name, or null.
const char* findAttribute(const char** attributes, std::string_view ns, std::string_view local);

class XmlPartHandler {
public:
    virtual ~XmlPartHandler() = default;
    virtual void startElement(const XmlName& name, const char** attributes) = 0;
    virtual void endElement(const XmlName& name) = 0;
    virtual void characters(const char* data, int length) = 0;

protected:
    // Stops the parse; `detail` is prefixed with the part name and followed by the position.
    void stop(ReadFailure failure, const QString& detail);

private:
    friend class XmlPartParser;
    XML_Parser m_parser = nullptr;
    ReadFailure m_stopFailure = ReadFailure::None;
    QString m_stopDetail;
};

struct XmlLimits {
    static constexpr std::size_t kMaxDepth = 100000;
};

// Parses the whole entry into the handler. On failure fills `failure` with the part name, the
// reason and the line and column.
bool parseXmlPart(ZipEntryStream& stream, XmlPartHandler& handler, DocumentText& failure);

}  // namespace lexomira::documents
