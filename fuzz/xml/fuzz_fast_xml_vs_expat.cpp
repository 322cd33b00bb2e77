// Differential fuzz target: the fast scanner (FastXml.h) against expat, both as the package
// readers use them (XmlPart.h). For any input both must give the same elements, attributes and
// text, or both refuse it; an input the fast scanner leaves to expat is compared all the same.
#include "documents/container/ByteSource.h"
#include "documents/xml/XmlPart.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

using namespace lexomira::documents;

namespace {

// Writes every event as a line; adjacent character data is joined, since the two parsers split it
// at different places, and attributes are sorted, since only their set carries meaning.
class EventLog final : public XmlPartHandler {
public:
    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        flushText();
        std::vector<std::tuple<std::string, std::string, std::string>> list;
        attributes.forEach([&list](std::string_view ns, std::string_view local, std::string_view value) {
            list.emplace_back(std::string(ns), std::string(local), std::string(value));
        });
        std::sort(list.begin(), list.end());
        log += "<{" + std::string(name.ns) + "}" + std::string(name.local);
        for (const auto& [ns, local, value] : list)
            log += " {" + ns + "}" + local + "=\"" + value + "\"";
        log += ">\n";
    }
    void endElement() override
    {
        flushText();
        log += "</>\n";
    }
    void characters(const char* data, int length) override
    {
        text.append(data, static_cast<std::size_t>(length));
    }

    void flushText()
    {
        if (!text.empty())
            log += "text " + std::to_string(text.size()) + ": " + text + "\n";
        text.clear();
    }

    std::string log;
    std::string text;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const MemoryByteSource source(reinterpret_cast<const char*>(data), size);
    EventLog fast, expat;
    lexomira::DocumentText fastFailure, expatFailure;
    const bool fastOk = parseXmlSource(xmlSourceOf(source, QStringLiteral("part")), fast, fastFailure);
    const bool expatOk
        = parseXmlSourceWithExpat(xmlSourceOf(source, QStringLiteral("part")), expat, expatFailure);
    fast.flushText();
    expat.flushText();
    if (fastOk != expatOk)
        std::abort(); // one refuses what the other reads
    if (fastOk && fast.log != expat.log)
        std::abort(); // both read it, differently
    return 0;
}
