/*
 * Parses one XML part into an XmlPartHandler. The fast scanner runs first, and when it reports
 * NeedsFallback, expat takes over from where it stopped. Expat runs without namespace processing.
 * Under expat, XmlPartParser checks names itself and resolves prefixes from a stack of xmlns
 * bindings, each tagged with the depth of the element that declared it, plus a small cache. A
 * handler's stop() keeps only the first reason; under expat it also records the position and halts
 * the parser, and either path turns the stop into the failure message. SpareScanner keeps used
 * scanners per thread so later parts reuse them.
 */
#include "documents/xml/XmlPart.h"

#include "documents/container/ByteSource.h"
#include "documents/container/ZipPackage.h"
#include "documents/xml/FastXml.h"
#include "documents/xml/XmlNamespace.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lexomira::documents {

namespace {

// Each XML_GetBuffer call asks for this many bytes, and read fills at most this many; a short read
// is passed on with its own length.
constexpr int kChunkSize = 64 * 1024;

// "p:local" -> ("p", "local"); "local" -> ("", "local").
std::pair<std::string_view, std::string_view> splitQualified(const char* name)
{
    // Splits at the first colon only, so "a:b:c" would give ("a", "b:c"); onStart rejects such
    // names before they are split.
    const std::string_view all(name);
    const auto colon = all.find(':');
    if (colon == std::string_view::npos)
        return { {}, all };
    return { all.substr(0, colon), all.substr(colon + 1) };
}

// A name that namespace processing accepts: no colon, or one with a prefix and a local part.
bool isQualifiedName(std::string_view name)
{
    const auto colon = name.find(':');
    if (colon == std::string_view::npos)
        return true;
    // colon > 0 rejects ":x", colon + 1 < size rejects "x:", and the second find rejects "a:b:c";
    // "w:p" passes.
    return colon > 0 && colon + 1 < name.size() && name.find(':', colon + 1) == std::string_view::npos;
}

bool isNamespaceDeclaration(const char* name)
{
    // Matches "xmlns" and "xmlns:p" but not "xmlnsx"; name[5] is read only after the first five
    // characters matched, so it is within the string.
    return std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
}

} // namespace

void XmlPartHandler::stop(ReadFailure failure, const QString& detail)
{
    // Only the first stop counts: later calls keep the first reason and position.
    if (m_stopFailure != ReadFailure::None)
        return;
    m_stopFailure = failure;
    m_stopDetail = detail;
    // The fast scanner asks after every event whether the handler stopped, and knows the position.
    if (!m_parser)
        return;
    m_stopLine = XML_GetCurrentLineNumber(m_parser);
    // expat's columns start at 0, and the messages count from 1.
    m_stopColumn = XML_GetCurrentColumnNumber(m_parser) + 1;
    // Not resumable: the running XML_Parse or XML_ParseBuffer returns an error status, which
    // reportParseError turns into the stop's message.
    XML_StopParser(m_parser, XML_FALSE);
}

class XmlPartParser {
public:
    explicit XmlPartParser(XmlPartHandler& handler)
        : m_handler(handler)
    {
    }

    bool run(const XmlSource& stream, DocumentText& failure, std::string_view alreadyRead)
    {
        // No encoding is forced, so expat takes it from the BOM or XML declaration.
        XML_Parser parser = XML_ParserCreate(nullptr);
        if (!parser) {
            failure = DocumentText::error(
                ReadFailure::Unreadable, stream.name + QStringLiteral(": out of memory"));
            return false;
        }
        m_parser = parser;
        // Lets the handler's stop() read the position and halt this parser; cleared at 169 after
        // the parser is freed.
        m_handler.m_parser = parser;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &XmlPartParser::onStart, &XmlPartParser::onEnd);
        XML_SetCharacterDataHandler(parser, &XmlPartParser::onCharacters);
        // Packages may hold no DTD at all; refusing it also rules out every user-defined entity.
        XML_SetStartDoctypeDeclHandler(parser, &XmlPartParser::onDoctype);
        XML_SetEntityDeclHandler(parser, &XmlPartParser::onEntityDecl);
        XML_SetProcessingInstructionHandler(parser, &XmlPartParser::onProcessingInstruction);
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);

        bool ok = true;
        // The bytes the fast scanner already took from the stream go first, not final, so the loop
        // below continues the same document from the stream's current position.
        if (!alreadyRead.empty()
            && XML_Parse(parser, alreadyRead.data(), static_cast<int>(alreadyRead.size()), XML_FALSE)
                != XML_STATUS_OK)
            ok = reportParseError(failure, stream.name);
        while (ok) {
            // The stream reads straight into expat's own buffer, and XML_ParseBuffer parses it
            // there without a copy.
            void* buffer = XML_GetBuffer(parser, kChunkSize);
            if (!buffer) {
                ok = fail(failure, stream.name, QStringLiteral("out of memory while parsing"));
                break;
            }
            const std::int64_t got = stream.read(static_cast<char*>(buffer), kChunkSize);
            if (got < 0) {
                failure = stream.failure();
                ok = false;
                break;
            }
            // A read of 0 is the final call, on which expat also checks that the document is
            // complete; the loop ends right after it.
            if (XML_ParseBuffer(parser, static_cast<int>(got), got == 0) != XML_STATUS_OK) {
                ok = reportParseError(failure, stream.name);
                break;
            }
            if (got == 0)
                break;
        }
        XML_ParserFree(parser);
        m_handler.m_parser = nullptr;
        return ok;
    }

    // The URI bound to a prefix at this point, or null when the prefix is unbound. The empty
    // prefix gives the default namespace (empty when none is declared).
    const std::string_view* resolve(std::string_view prefix) const
    {
        // At most eight entries, so a linear scan.
        for (const auto& [cached, uri] : m_cache)
            if (cached == prefix)
                return &uri;
        const std::string_view* found = nullptr;
        // Newest binding first, so a declaration on an inner element shadows the same prefix
        // declared further out.
        for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it) {
            if (it->prefix == prefix) {
                found = &it->uriView;
                break;
            }
        }
        if (!found) {
            // With no declaration, the empty prefix means no namespace and "xml" is predeclared;
            // any other prefix is unbound. An xmlns="" declaration is found above and also gives
            // an empty URI.
            if (prefix.empty())
                found = &kNoNamespace;
            else if (prefix == "xml")
                found = &kXmlNamespaceView;
            else
                return nullptr;
        }
        // The cache was reserved for eight, so emplace_back never reallocates, and pointers handed
        // out stay valid until the next clear().
        if (m_cache.size() < 8) {
            m_cache.emplace_back(std::string(prefix), *found);
            return &m_cache.back().second;
        }
        return found;
    }

private:
    // One xmlns declaration. uriView views uri inside the deque element, and depth is the depth of
    // the element carrying it, which onEnd uses to pop it.
    struct Binding {
        std::string prefix;
        std::string uri;
        std::string_view uriView;
        std::size_t depth;
    };

    bool reportParseError(DocumentText& failure, const QString& part)
    {
        // When the handler stopped, expat's error is only the halt, so the handler's reason and
        // the position recorded at the stop are reported instead.
        if (m_handler.m_stopFailure != ReadFailure::None) {
            failure = DocumentText::error(m_handler.m_stopFailure,
                part + QStringLiteral(": ") + m_handler.m_stopDetail
                    + QStringLiteral(" at line %1, column %2")
                          .arg(m_handler.m_stopLine)
                          .arg(m_handler.m_stopColumn));
            return false;
        }
        const XML_Error code = XML_GetErrorCode(m_parser);
        return fail(failure, part, QStringLiteral("XML error: ") + QString::fromUtf8(XML_ErrorString(code)));
    }

    bool fail(DocumentText& failure, const QString& part, const QString& what)
    {
        // Always Damaged, also for running out of memory while parsing.
        failure = DocumentText::error(ReadFailure::Damaged, part + QStringLiteral(": ") + what + position());
        return false;
    }

    QString position() const
    {
        return QStringLiteral(" at line %1, column %2")
            .arg(XML_GetCurrentLineNumber(m_parser))
            .arg(XML_GetCurrentColumnNumber(m_parser) + 1);
    }

    void declare(const char** attributes)
    {
        // expat passes attributes as name, value pairs ending in a null name. "xmlns:p" binds "p"
        // (the text after the sixth character), and "xmlns" binds the empty prefix.
        for (const char** a = attributes; *a; a += 2) {
            if (!isNamespaceDeclaration(a[0]))
                continue;
            // A deque keeps its elements in place, so the views into them stay valid.
            Binding& b = m_bindings.emplace_back(
                Binding { a[0][5] ? std::string(a[0] + 6) : std::string(), std::string(a[1]), {}, m_depth });
            b.uriView = b.uri;
            // A new binding may shadow a cached prefix.
            m_cache.clear();
        }
    }

    void stopUnbound(std::string_view prefix)
    {
        m_handler.stop(ReadFailure::Damaged,
            QStringLiteral("XML error: unbound prefix \"%1\"")
                .arg(QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size()))));
    }

    // Element and attribute names of one colon at most, with a prefix and a local part around it,
    // and every attribute prefix bound; else the parse stops.
    bool namesAreQualified(const XML_Char* name, const XML_Char** attributes)
    {
        // First pass checks the syntax of every name; the second checks that prefixed attributes
        // are bound. Declarations are skipped because their "xmlns" prefix is never bound, and
        // unprefixed attributes need no binding.
        bool qualified = isQualifiedName(name);
        for (const XML_Char** a = attributes; qualified && *a; a += 2)
            qualified = isQualifiedName(a[0]);
        if (!qualified) {
            m_handler.stop(
                ReadFailure::Damaged, QStringLiteral("XML error: not well-formed (invalid token)"));
            return false;
        }
        for (const XML_Char** a = attributes; *a; a += 2) {
            if (isNamespaceDeclaration(a[0]))
                continue;
            const auto [prefix, local] = splitQualified(a[0]);
            if (!prefix.empty() && !resolve(prefix)) {
                stopUnbound(prefix);
                return false;
            }
        }
        return true;
    }

    static void onStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        auto* p = static_cast<XmlPartParser*>(self);
        if (p->stopped())
            return;
        // Depth counts before the check, so the 100001st nested level stops the parse.
        if (++p->m_depth > XmlLimits::kMaxDepth) {
            p->m_handler.stop(ReadFailure::Damaged,
                QStringLiteral("elements nested deeper than %1 levels").arg(XmlLimits::kMaxDepth));
            return;
        }
        // Declarations are taken before names are checked, so an element may use a prefix it
        // declares itself.
        if (attributes[0])
            p->declare(attributes);
        // expat runs without namespace processing (the prefixes are resolved here, faster), so the
        // names are checked here as namespace processing would check them: the fast scanner
        // refuses the same documents.
        if (!p->namesAreQualified(name, attributes))
            return;
        const auto [prefix, local] = splitQualified(name);
        const std::string_view* uri = p->resolve(prefix);
        if (!uri) {
            p->stopUnbound(prefix);
            return;
        }
        // Prefixed attributes are resolved only when looked up, against the bindings in force
        // during this call.
        p->m_handler.startElement(XmlName { *uri, local }, XmlAttributes(attributes, *p));
    }

    static void onEnd(void* self, const XML_Char*)
    {
        auto* p = static_cast<XmlPartParser*>(self);
        if (p->stopped())
            return;
        // The handler runs while this element's bindings are still in place; only then are those
        // declared at this depth popped.
        p->m_handler.endElement();
        bool popped = false;
        while (!p->m_bindings.empty() && p->m_bindings.back().depth == p->m_depth) {
            p->m_bindings.pop_back();
            popped = true;
        }
        // The cache is cleared only when bindings actually went, since an end tag without
        // declarations changes nothing.
        if (popped)
            p->m_cache.clear();
        --p->m_depth;
    }

    static void onCharacters(void* self, const XML_Char* data, int length)
    {
        auto* p = static_cast<XmlPartParser*>(self);
        if (!p->stopped())
            p->m_handler.characters(data, length);
    }

    // Namespace processing allows no colon in a processing instruction's target; the instruction
    // itself is of no use.
    static void onProcessingInstruction(void* self, const XML_Char* target, const XML_Char*)
    {
        auto* p = static_cast<XmlPartParser*>(self);
        if (!p->stopped() && std::strchr(target, ':'))
            p->m_handler.stop(
                ReadFailure::Damaged, QStringLiteral("XML error: not well-formed (invalid token)"));
    }

    static void onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        // Called on any DOCTYPE and stops the parse there.
        static_cast<XmlPartParser*>(self)->m_handler.stop(
            ReadFailure::Damaged, QStringLiteral("DOCTYPE not allowed"));
    }

    static void onEntityDecl(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
        const XML_Char*, const XML_Char*, const XML_Char*)
    {
        // Any entity declaration also stops the parse.
        static_cast<XmlPartParser*>(self)->m_handler.stop(
            ReadFailure::Damaged, QStringLiteral("entity declarations not allowed"));
    }

    // After a stop expat may still deliver a few events; the handler never sees them.
    bool stopped() const { return m_handler.m_stopFailure != ReadFailure::None; }

    // These are static, so pointers to them that resolve returns stay valid.
    static constexpr std::string_view kNoNamespace {};
    // It views the same characters as kXmlNamespace, so sameBytes against it returns at its
    // pointer check.
    static constexpr std::string_view kXmlNamespaceView = kXmlNamespace;

    XmlPartHandler& m_handler;
    XML_Parser m_parser = nullptr;
    std::size_t m_depth = 0;
    std::deque<Binding> m_bindings;
    // Recently resolved prefixes; cleared whenever the bindings change. Reserved up front so
    // the views handed out stay valid until the next change.
    mutable std::vector<std::pair<std::string, std::string_view>> m_cache = [] {
        std::vector<std::pair<std::string, std::string_view>> cache;
        cache.reserve(8);
        return cache;
    }();
};

// Only valid inside startElement: resolving a prefix uses the parser's current bindings.
const char* XmlAttributes::find(std::string_view ns, std::string_view local) const
{
    if (m_fast)
        return m_fast->find(ns, local);
    for (const char** a = m_raw; *a; a += 2) {
        const auto [prefix, name] = splitQualified(a[0]);
        if (name != local)
            continue;
        // An unprefixed attribute matches only an empty namespace, since a default namespace does
        // not apply to attributes.
        if (prefix.empty()) {
            if (ns.empty())
                return a[1];
            continue;
        }
        const std::string_view* uri = m_parser->resolve(prefix);
        if (uri && *uri == ns)
            return a[1];
    }
    return nullptr;
}

void XmlAttributes::forEach(
    const std::function<void(std::string_view ns, std::string_view local, std::string_view value)>& visit)
    const
{
    if (m_fast) {
        for (std::size_t i = 0; i < m_fast->attributeCount(); ++i) {
            const FastXmlAttribute& a = m_fast->attribute(i);
            visit(a.ns, a.local, std::string_view(a.value, a.valueLength));
        }
        return;
    }
    for (const char** a = m_raw; *a; a += 2) {
        if (isNamespaceDeclaration(a[0]))
            continue;
        const auto [prefix, name] = splitQualified(a[0]);
        const std::string_view* uri = prefix.empty() ? nullptr : m_parser->resolve(prefix);
        // No prefix gives an empty namespace, and a prefix that does not resolve gives "?".
        visit(prefix.empty() ? std::string_view() : uri ? *uri : std::string_view("?"), name, a[1]);
    }
}

XmlSource xmlSourceOf(ZipEntryStream& stream)
{
    // Captures the stream by reference: the XmlSource must not outlive it.
    return XmlSource { stream.name(),
        [&stream](char* buffer, std::size_t capacity) { return stream.read(buffer, capacity); },
        [&stream] { return stream.failure(); } };
}

XmlSource xmlSourceOf(const ByteSource& source, const QString& name)
{
    // A std::function's lambda cannot change its own captures, so the read position is held behind
    // a shared pointer, and copies of the XmlSource share one position. With a size of 100000,
    // reads return 65536, then 34464, then 0.
    auto offset = std::make_shared<std::uint64_t>(0);
    return XmlSource { name,
        [&source, offset](char* buffer, std::size_t capacity) -> std::int64_t {
            const std::uint64_t left = source.size() - *offset;
            const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(left, capacity));
            // A zero-length read at the end is not passed to readAt.
            if (length > 0 && !source.readAt(*offset, buffer, length))
                return -1;
            *offset += length;
            return static_cast<std::int64_t>(length);
        },
        [name] {
            return DocumentText::error(ReadFailure::Unreadable, name + QStringLiteral(": read error"));
        } };
}

bool parseXmlSourceWithExpat(
    const XmlSource& source, XmlPartHandler& handler, DocumentText& failure, std::string_view alreadyRead)
{
    // A fresh parser per call, so bindings and depth start empty.
    return XmlPartParser(handler).run(source, failure, alreadyRead);
}

bool parseXmlPartWithExpat(
    ZipEntryStream& stream, XmlPartHandler& handler, DocumentText& failure, std::string_view alreadyRead)
{
    return parseXmlSourceWithExpat(xmlSourceOf(stream), handler, failure, alreadyRead);
}

// A scanner the thread used before, with the buffers it grew, taken for one part and given back after:
// reading document after document then touches no fresh pages. A part read while another is open (an
// altChunk) takes a second one.
class SpareScanner {
public:
    // Takes the most recently returned scanner, or makes one when none is free; each thread ends
    // up keeping as many scanners as it had open at once.
    SpareScanner()
    {
        if (spares().empty()) {
            scanner = std::make_unique<FastXmlScanner>();
        } else {
            scanner = std::move(spares().back());
            spares().pop_back();
        }
    }
    ~SpareScanner() { spares().push_back(std::move(scanner)); }
    SpareScanner(const SpareScanner&) = delete;
    SpareScanner& operator=(const SpareScanner&) = delete;

    std::unique_ptr<FastXmlScanner> scanner;

private:
    static std::vector<std::unique_ptr<FastXmlScanner>>& spares()
    {
        thread_local std::vector<std::unique_ptr<FastXmlScanner>> kept;
        return kept;
    }
};

// Hands the scanner's events to a package part's handler.
class FastXmlPartParser final : public FastXmlSink {
public:
    explicit FastXmlPartParser(XmlPartHandler& handler)
        : m_handler(handler)
    {
    }

    void startElement(const FastXmlStartTag& tag) override
    {
        m_handler.startElement(XmlName { tag.ns, tag.local }, XmlAttributes(tag));
    }
    void endElement(std::string_view, std::string_view) override { m_handler.endElement(); }
    void characters(const char* data, int length) override { m_handler.characters(data, length); }
    // The scanner asks this after every event and ends with Stopped.
    bool stopped() const override { return m_handler.m_stopFailure != ReadFailure::None; }

    bool run(const XmlSource& stream, DocumentText& failure)
    {
        // The lease is held until run returns, so the scanner stays taken through the expat
        // fallback that reads consumed().
        const SpareScanner lease;
        FastXmlScanner& scanner = *lease.scanner;
        const FastXmlResult result = scanner.scan(stream.read, *this);
        const QString& part = stream.name;
        const auto at = [&result] {
            return QStringLiteral(" at line %1, column %2").arg(result.line).arg(result.column);
        };
        switch (result.status) {
        case FastXmlResult::Status::Ok:
            return true;
        case FastXmlResult::Status::NeedsFallback:
            // expat gets the bytes the scanner already took from the stream and reads the rest
            // from the same stream, so no byte is read from the source twice.
            return parseXmlSourceWithExpat(stream, m_handler, failure, scanner.consumed());
        case FastXmlResult::Status::ReadFailed:
            failure = stream.failure();
            return false;
        case FastXmlResult::Status::Stopped:
            failure = DocumentText::error(
                m_handler.m_stopFailure, part + QStringLiteral(": ") + m_handler.m_stopDetail + at());
            return false;
        case FastXmlResult::Status::Malformed:
            break;
        }
        // Malformed falls through to here: Damaged, with the scanner's own message and position.
        failure = DocumentText::error(ReadFailure::Damaged,
            part + QStringLiteral(": ") + QString::fromStdString(result.message) + at());
        return false;
    }

private:
    XmlPartHandler& m_handler;
};

bool parseXmlSource(const XmlSource& source, XmlPartHandler& handler, DocumentText& failure)
{
    return FastXmlPartParser(handler).run(source, failure);
}

bool parseXmlPart(ZipEntryStream& stream, XmlPartHandler& handler, DocumentText& failure)
{
    return parseXmlSource(xmlSourceOf(stream), handler, failure);
}

} // namespace lexomira::documents
