/*
 * Drives expat over one zip entry and forwards its element and text events to an XmlPartHandler.
 * parseXmlPart builds an XmlPartParser, which creates a namespace-aware parser, installs static
 * callbacks that cast the user data back to itself, and feeds the entry in 64 KiB chunks through
 * expat's own buffer. The handler and the parser share the expat handle and the stop state:
 * XmlPartHandler::stop records the first failure and halts expat, after which every callback drops
 * its event, and reportParseError turns that recorded failure into the returned message. DOCTYPE
 * and entity declarations also stop the parse, and element depth is counted against
 * XmlLimits::kMaxDepth.
 */
#include "documents/XmlPart.h"

#include "documents/ZipPackage.h"

#include <expat.h>

#include <cstring>

namespace lexomira::documents {

namespace {

// Expat joins a namespace URI and a local name with this byte, and split cuts each name at its
// first occurrence.
constexpr char kNamespaceSeparator = '\x01';
// Bytes requested from expat's buffer per read; the value also fits the int length that
// XML_ParseBuffer takes.
constexpr int kChunkSize = 64 * 1024;

}  // namespace

XmlName XmlName::split(const char* expatName)
{
    const std::string_view all(expatName);
    const auto at = all.find(kNamespaceSeparator);
    // A name without a separator belongs to no namespace, so ns stays empty; both views point into
    // expat's string and live only as long as it does.
    if (at == std::string_view::npos)
        return {{}, all};
    return {all.substr(0, at), all.substr(at + 1)};
}

const char* findAttribute(const char** attributes, std::string_view ns, std::string_view local)
{
    // Expat passes attributes as a null-terminated array of alternating name and value pointers,
    // hence the step of two.
    for (const char** a = attributes; *a; a += 2) {
        const XmlName name = XmlName::split(a[0]);
        if (name.local == local && name.ns == ns)
            return a[1];
    }
    return nullptr;
}

void XmlPartHandler::stop(ReadFailure failure, const QString& detail)
{
    // Only the first stop counts: a later call keeps the earlier failure and detail.
    if (m_stopFailure != ReadFailure::None)
        return;
    m_stopFailure = failure;
    m_stopDetail = detail;
    // XML_FALSE asks for a final, non-resumable stop, so the running XML_ParseBuffer returns an
    // error status that reportParseError maps back to the recorded failure.
    XML_StopParser(m_parser, XML_FALSE);
}

class XmlPartParser {
public:
    XmlPartParser(XmlPartHandler& handler) : m_handler(handler) {}

    // Returns true once the final empty chunk has parsed cleanly; on any failure fills `failure`
    // and returns false. The expat parser is freed and the handler's handle cleared on every path
    // after creation.
    bool run(ZipEntryStream& stream, DocumentText& failure)
    {
        // The NS variant makes expat resolve prefixes and report each name as URI, separator,
        // local name.
        XML_Parser parser = XML_ParserCreateNS(nullptr, kNamespaceSeparator);
        if (!parser) {
            failure = DocumentText::error(ReadFailure::Unreadable, stream.name() + QStringLiteral(": out of memory"));
            return false;
        }
        m_parser = parser;
        // The handler needs the handle so that its stop() can halt this very parse.
        m_handler.m_parser = parser;
        // The static callbacks get this pointer back as their first argument.
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &XmlPartParser::onStart, &XmlPartParser::onEnd);
        XML_SetCharacterDataHandler(parser, &XmlPartParser::onCharacters);
        // Packages may hold no DTD at all; refusing it also rules out every user-defined entity.
        XML_SetStartDoctypeDeclHandler(parser, &XmlPartParser::onDoctype);
        XML_SetEntityDeclHandler(parser, &XmlPartParser::onEntityDecl);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

        bool ok = true;
        for (;;) {
            // Expat hands out its own buffer, so the entry is inflated straight into it without a
            // second copy.
            void* buffer = XML_GetBuffer(parser, kChunkSize);
            if (!buffer) {
                ok = fail(failure, stream.name(), QStringLiteral("out of memory while parsing"));
                break;
            }
            const std::int64_t got = stream.read(static_cast<char*>(buffer), kChunkSize);
            // A negative count is a stream failure, whose own DocumentText is passed on unchanged.
            if (got < 0) {
                failure = stream.failure();
                ok = false;
                break;
            }
            // A zero count is passed as the final call, which lets expat report a document that
            // ends unclosed.
            if (XML_ParseBuffer(parser, static_cast<int>(got), got == 0) != XML_STATUS_OK) {
                ok = reportParseError(failure, stream.name());
                break;
            }
            // Leaving only after the final call ensures expat has seen the end of input.
            if (got == 0)
                break;
        }
        XML_ParserFree(parser);
        m_handler.m_parser = nullptr;
        return ok;
    }

private:
    bool reportParseError(DocumentText& failure, const QString& part)
    {
        // A recorded stop takes precedence over expat's own error code for the same halt.
        if (m_handler.m_stopFailure != ReadFailure::None) {
            failure = DocumentText::error(m_handler.m_stopFailure,
                                          part + QStringLiteral(": ") + m_handler.m_stopDetail + position());
            return false;
        }
        const XML_Error code = XML_GetErrorCode(m_parser);
        return fail(failure, part, QStringLiteral("XML error: ") + QString::fromUtf8(XML_ErrorString(code)));
    }

    bool fail(DocumentText& failure, const QString& part, const QString& what)
    {
        failure = DocumentText::error(ReadFailure::Damaged, part + QStringLiteral(": ") + what + position());
        return false;
    }

    QString position() const
    {
        // Expat's lines count from one and its columns from zero; the +1 makes both one-based.
        return QStringLiteral(" at line %1, column %2")
            .arg(XML_GetCurrentLineNumber(m_parser))
            .arg(XML_GetCurrentColumnNumber(m_parser) + 1);
    }

    static void onStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        auto* p = static_cast<XmlPartParser*>(self);
        if (p->stopped())
            return;
        // Depth rises before the check, so the element at depth kMaxDepth + 1 stops the parse and
        // never reaches the handler.
        if (++p->m_depth > XmlLimits::kMaxDepth) {
            p->m_handler.stop(ReadFailure::Damaged,
                              QStringLiteral("elements nested deeper than %1 levels").arg(XmlLimits::kMaxDepth));
            return;
        }
        p->m_handler.startElement(XmlName::split(name), attributes);
    }

    static void onEnd(void* self, const XML_Char* name)
    {
        auto* p = static_cast<XmlPartParser*>(self);
        if (p->stopped())
            return;
        // Ends after a stop are dropped too, so the depth is no longer kept in step once the parse
        // has been stopped.
        --p->m_depth;
        p->m_handler.endElement(XmlName::split(name));
    }

    static void onCharacters(void* self, const XML_Char* data, int length)
    {
        auto* p = static_cast<XmlPartParser*>(self);
        if (!p->stopped())
            p->m_handler.characters(data, length);
    }

    static void onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        // Any DOCTYPE stops the parse, even one without an internal subset.
        static_cast<XmlPartParser*>(self)->m_handler.stop(ReadFailure::Damaged, QStringLiteral("DOCTYPE not allowed"));
    }

    static void onEntityDecl(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                             const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<XmlPartParser*>(self)->m_handler.stop(ReadFailure::Damaged,
                                                          QStringLiteral("entity declarations not allowed"));
    }

    // After a stop expat may still deliver a few events; the handler never sees them.
    bool stopped() const { return m_handler.m_stopFailure != ReadFailure::None; }

    XmlPartHandler& m_handler;
    XML_Parser m_parser = nullptr;
    // Open elements currently nested, counted per run.
    std::size_t m_depth = 0;
};

// Each call gets a fresh expat parser and depth count; the handler's stop state is not reset here.
bool parseXmlPart(ZipEntryStream& stream, XmlPartHandler& handler, DocumentText& failure)
{
    return XmlPartParser(handler).run(stream, failure);
}

}  // namespace lexomira::documents
