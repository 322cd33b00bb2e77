// The fast scanner against expat with namespace processing, the parser it stands in for: both
// must accept and refuse the same inputs and, when they accept, deliver the same events.
#include "../../support/TestFiles.h"

#include "documents/container/ByteSource.h"
#include "documents/container/ZipPackage.h"
#include "documents/xml/FastXml.h"
#include "documents/xml/SameBytes.h"
#include "documents/xml/XmlPart.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace lexomira::documents {
namespace {

// ---- events as text: "<ns|local name=value ...>", "</ns|local>", "[characters]" ----

void appendVisible(std::string& out, const char* data, std::size_t length)
{
    // Byte 1, the separator expat is created with below, prints as '|' so "u\x01a" reads "u|a";
    // other control bytes and 0x7F become \xNN; bytes from 0x80 pass through, so UTF-8 text is
    // compared byte for byte.
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == 1) {
            out += '|';
        } else if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
}

// Turns parse events into one string so the two parsers are compared with a single equality: start
// tags as <name attr="value">, end tags as </name>, character data in brackets. Expat's callbacks
// and the scanner's sink both write through the same methods, so formatting alone never causes a
// difference.
class EventLog {
public:
    // Takes names and attributes in expat's form: attributes is a null-terminated array of name,
    // value pairs, walked two at a time. Pending text is closed first so its bracket ends before
    // the tag.
    void start(const char* name, const char** attributes)
    {
        closeText();
        m_out += '<';
        appendVisible(m_out, name, std::strlen(name));
        for (const char** a = attributes; *a; a += 2) {
            m_out += ' ';
            appendVisible(m_out, a[0], std::strlen(a[0]));
            m_out += "=\"";
            appendVisible(m_out, a[1], std::strlen(a[1]));
            m_out += '"';
        }
        m_out += '>';
    }
    void end(const std::string& name)
    {
        closeText();
        m_out += "</";
        appendVisible(m_out, name.data(), name.size());
        m_out += '>';
    }
    // Adjacent character data is merged: how it is split is not part of the contract.
    void text(const char* data, int length)
    {
        if (!m_inText)
            m_out += '[';
        m_inText = true;
        appendVisible(m_out, data, static_cast<std::size_t>(length));
    }
    // Closes any open text run and returns the log; meant to be called once, after the last event.
    std::string finish()
    {
        closeText();
        return m_out;
    }
    // Counted only by RecordingSink, for its stop rule and for the check that a fallback delivered
    // nothing; ExpatRun leaves it at zero.
    std::size_t events = 0;

private:
    void closeText()
    {
        if (m_inText)
            m_out += ']';
        m_inText = false;
    }
    std::string m_out;
    bool m_inText = false;
};

// accepted is false for any non-Ok result; message holds expat's error string, "refused" for a
// doctype or entity stop, or the scanner's message; fellBack marks a scanner run that handed the
// input to expat.
struct Outcome {
    bool accepted = false;
    std::string events;
    std::string message;
    bool fellBack = false;
};

// ---- the reference: expat set up the way the package reader sets it up ----

struct ExpatRun {
    EventLog log;
    // Kept so the static handlers can stop this parser; set right after creation, before any
    // XML_Parse.
    XML_Parser parser = nullptr;
    // Set only by the doctype and entity handlers, to tell their stop apart from expat's own
    // errors in the message.
    bool refused = false;

    static void onStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<ExpatRun*>(self)->log.start(name, attributes);
    }
    static void onEnd(void* self, const XML_Char* name) { static_cast<ExpatRun*>(self)->log.end(name); }
    static void onText(void* self, const XML_Char* data, int length)
    {
        static_cast<ExpatRun*>(self)->log.text(data, length);
    }
    // Any document type declaration stops the parse; a stop with XML_FALSE cannot be resumed, so
    // XML_Parse returns an error status and the run is recorded as refused.
    static void onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        auto* run = static_cast<ExpatRun*>(self);
        run->refused = true;
        XML_StopParser(run->parser, XML_FALSE);
    }
    // An entity declaration is refused the same way as a document type declaration.
    static void onEntityDecl(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
        const XML_Char*, const XML_Char*, const XML_Char*)
    {
        auto* run = static_cast<ExpatRun*>(self);
        run->refused = true;
        XML_StopParser(run->parser, XML_FALSE);
    }
};

// Feeds the input in pieces of chunk bytes and marks the last piece final, e.g. 10 bytes with
// chunk 4 go as 4, 4 and 2. Empty input makes one call with 0 bytes and the final flag, which
// expat refuses for lacking an element. chunk must be at least 1 for non-empty input or the loop
// never advances. The first error status ends the run; events logged up to then stay in the
// outcome.
Outcome parseWithExpat(std::string_view xml, std::size_t chunk)
{
    ExpatRun run;
    // Namespace processing with separator byte 1: a resolved name arrives as "uri\x01local", a
    // name in no namespace as its local part alone.
    run.parser = XML_ParserCreateNS(nullptr, '\x01');
    XML_SetUserData(run.parser, &run);
    XML_SetElementHandler(run.parser, &ExpatRun::onStart, &ExpatRun::onEnd);
    XML_SetCharacterDataHandler(run.parser, &ExpatRun::onText);
    XML_SetStartDoctypeDeclHandler(run.parser, &ExpatRun::onDoctype);
    XML_SetEntityDeclHandler(run.parser, &ExpatRun::onEntityDecl);
    XML_SetParamEntityParsing(run.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    Outcome out;
    out.accepted = true;
    std::size_t at = 0;
    for (;;) {
        const std::size_t n = std::min(chunk, xml.size() - at);
        const bool last = at + n == xml.size();
        if (XML_Parse(run.parser, xml.data() + at, static_cast<int>(n), last) != XML_STATUS_OK) {
            out.accepted = false;
            out.message = run.refused ? "refused" : XML_ErrorString(XML_GetErrorCode(run.parser));
            break;
        }
        at += n;
        if (last)
            break;
    }
    XML_ParserFree(run.parser);
    out.events = run.log.finish();
    return out;
}

// ---- the scanner ----

class RecordingSink : public FastXmlSink {
public:
    // Rebuilds expat's name form and passes tag.expatAttributes() to the same EventLog.start, so
    // the scanner's output is formatted exactly as expat's. It then checks lookups: find() must
    // return the very value pointer stored for each attribute, and valueLength must equal its
    // strlen; each miss is counted and parseFast expects none.
    void startElement(const FastXmlStartTag& tag) override
    {
        const std::string name = expatName(tag.ns, tag.local);
        log.start(name.c_str(), tag.expatAttributes());
        // Every attribute must be found again by its expanded name.
        for (std::size_t i = 0; i < tag.attributeCount(); ++i) {
            const FastXmlAttribute& a = tag.attribute(i);
            if (tag.find(a.ns, a.local) != a.value || std::strlen(a.value) != a.valueLength)
                lookupFaults++;
        }
        ++log.events;
    }
    void endElement(std::string_view ns, std::string_view local) override
    {
        log.end(expatName(ns, local));
        ++log.events;
    }
    void characters(const char* data, int length) override
    {
        log.text(data, length);
        ++log.events;
    }
    // stopAfter 0 means never stop; otherwise stopped() turns true once that many events are
    // logged, e.g. 3 right after the third.
    bool stopped() const override { return stopAfter != 0 && log.events >= stopAfter; }

    // "ns\x01local", or just local when ns is empty, as expat gives names in no namespace.
    static std::string expatName(std::string_view ns, std::string_view local)
    {
        std::string name;
        if (!ns.empty()) {
            name.append(ns);
            name += '\x01';
        }
        name.append(local);
        return name;
    }

    EventLog log;
    std::size_t stopAfter = 0;
    int lookupFaults = 0;
};

// Returns a read callback copying at most chunk bytes per call, never more than the buffer's
// capacity, and 0 once the input is used up. The position sits in a shared_ptr so every copy of
// the callable moves the same cursor. Only a view is captured: the bytes must outlive the scan.
// Example: "<a/>" with chunk 3 gives 3 bytes, then 1, then 0.
FastXmlSource memorySource(std::string_view xml, std::size_t chunk)
{
    auto at = std::make_shared<std::size_t>(0);
    return [xml, chunk, at](char* buffer, std::size_t capacity) -> std::int64_t {
        const std::size_t n = std::min({ chunk, capacity, xml.size() - *at });
        std::memcpy(buffer, xml.data() + *at, n);
        *at += n;
        return static_cast<std::int64_t>(n);
    };
}

// What a reader does with the scanner: the rare inputs it leaves to expat go to expat.
Outcome parseFast(std::string_view xml, std::size_t chunk, FastXmlResult* detail = nullptr)
{
    // On NeedsFallback the whole input is parsed again by expat from its first byte with the same
    // chunking, and fellBack is set. Any other status is final: Ok is acceptance, while Malformed,
    // Stopped and ReadFailed all count as refusal.
    FastXmlScanner scanner;
    RecordingSink sink;
    const FastXmlResult result = scanner.scan(memorySource(xml, chunk), sink);
    if (detail)
        *detail = result;
    if (result.status == FastXmlResult::Status::NeedsFallback) {
        // Before falling back the scanner must have delivered no event, and the bytes it reports
        // as consumed must equal the start of the input unchanged.
        EXPECT_EQ(sink.log.events, 0u);
        EXPECT_EQ(scanner.consumed(), xml.substr(0, scanner.consumed().size()));
        Outcome out = parseWithExpat(xml, chunk);
        out.fellBack = true;
        return out;
    }
    // Attribute lookups are checked only when the scanner's own events are the result.
    EXPECT_EQ(sink.lookupFaults, 0);
    Outcome out;
    out.accepted = result.status == FastXmlResult::Status::Ok;
    out.message = result.message;
    out.events = sink.log.finish();
    return out;
}

std::string visible(std::string_view s)
{
    std::string out;
    // Escapes every byte outside printable ASCII, UTF-8 bytes included, so failure messages show
    // the input exactly; unlike appendVisible, byte 1 is not turned into '|'.
    for (unsigned char c : s) {
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Both accept with the same events, or both refuse.
void expectAgreement(std::string_view xml, std::size_t chunk)
{
    // Both parsers read with the same chunk size. Error messages are printed but never compared,
    // so the scanner may word its errors differently; events are compared only when expat accepts.
    // The ASSERTs leave this helper only, so loops must check HasFatalFailure themselves.
    const Outcome reference = parseWithExpat(xml, chunk);
    const Outcome fast = parseFast(xml, chunk);
    ASSERT_EQ(fast.accepted, reference.accepted)
        << "input: " << visible(xml) << "\nchunk: " << chunk << "\nexpat: " << reference.message
        << "\nfast: " << fast.message;
    if (reference.accepted) {
        ASSERT_EQ(fast.events, reference.events) << "input: " << visible(xml) << "\nchunk: " << chunk;
    }
}

// ---- (a) a table of snippets ----

struct Snippet {
    const char* name;
    std::string xml;
    bool accepted; // what expat says (checked, so the table documents expat too)
    // True when the scanner must answer NeedsFallback for this input at every chunk size.
    bool leftToExpat = false;
};

// Declares the w prefix; pasted between string literals, which the compiler joins into one.
#define W "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""

// Entries built as std::string(data, length) keep their NUL bytes through the length; the
// std::string(n, c) runs put a byte at a chosen offset. Each name becomes a test name, so names
// must be unique.
const Snippet kSnippets[] = {
    // Accepted.
    { "EmptyRoot", "<a/>", true },
    { "Declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<a>x</a>", true },
    { "DeclarationSingleQuotesLowerCase", "<?xml version='1.0' encoding='utf-8'?><a/>", true },
    { "DeclarationSpacedOut", "<?xml  version = \"1.0\"   standalone=\"no\" ?><a/>", true },
    { "ByteOrderMark", "\xEF\xBB\xBF<a>x</a>", true },
    { "ByteOrderMarkThenDeclaration", "\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>", true },
    { "PrefixedNamespaces",
        "<w:document " W "><w:body><w:p><w:r><w:t>Hello</w:t></w:r></w:p></w:body></w:document>", true },
    { "DefaultNamespaceForElementsOnly", "<a xmlns=\"u\" b=\"1\"><c xmlns=\"\" d=\"2\"/><e/></a>", true },
    { "PrefixRebound", "<p:a xmlns:p=\"u\"><p:b xmlns:p=\"v\" p:x=\"1\"/><p:c p:y=\"2\"/></p:a>", true },
    { "SamePrefixedUriDifferentLocal", "<a xmlns:p=\"u\" xmlns:q=\"u\" p:x=\"1\" q:y=\"2\"/>", true },
    { "XmlPrefixPredefined", "<a xml:space=\"preserve\" xml:lang=\"en\"> x </a>", true },
    { "XmlPrefixDeclaredCorrectly", "<a xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" xml:x=\"1\"/>",
        true },
    { "XmlPrefixedElement", "<xml:a/>", true },
    { "NamesLikeXmlnsButNot", "<a xmlnsx=\"1\" xmlns-y=\"2\"/>", true },
    { "AttributeOrderKept", "<a z=\"1\" " W " y=\"2\" w:x=\"3\" b=\"4\"/>", true },
    { "PredefinedEntities", "<a b=\"&lt;&gt;&amp;&quot;&apos;\">&lt;&gt;&amp;&quot;&apos;</a>", true },
    { "CharacterReferences", "<a>&#65;&#x42;&#x1F600;&#00067;&#x9;&#xA;&#xD;&#x10FFFF;&#xE000;</a>", true },
    { "ReferencesInAttributes", "<a x=\"&#9;&#10;&#13;&#32;&#60;&#x26;\"/>", true },
    { "CdataDeliveredAsText", "<a>x<![CDATA[<b>&amp;]]]]>y<![CDATA[]]></a>", true },
    { "CdataLineEnds", "<a><![CDATA[1\r\n2\r3\n]]></a>", true },
    { "CommentsSkipped", "<!-- c --><a>x<!-- - a - b -->y<!---->z</a><!-- after -->", true },
    { "ProcessingInstructionsSkipped", "<?pi?><a>x<?pi data ?>y<?xml-stylesheet href='a'?>z</a><?pi x?>",
        true },
    { "LineEndsInText", "<a>1\r\n2\r3\n4\r\r\n5</a>", true },
    { "AttributeWhiteSpaceNormalized", "<a x=\"1\r\n2\r3\n4\t5  6\"/>", true },
    { "AttributeQuotesInside", "<a x='\"' y=\"'\" z=\"a>b\"/>", true },
    { "WhiteSpaceAroundRoot", " \r\n\t<a/>\r\n \t", true },
    { "WhiteSpaceInTags", "<a\n x\t=\r\n'1'\n/><!-- -->", true },
    { "EndTagWithSpace", "<a>x</a \n>", true },
    { "NonAsciiText", "<a>\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xC2\x80\x7F\xEF\xB7\x90</a>", true },
    { "NonAsciiNames", "<\xC3\xA9 a\xC2\xB7=\"1\"><\xE4\xB8\xAD/></\xC3\xA9>", true },
    { "ByteOrderMarkInsideText", "<a>\xEF\xBB\xBF</a>", true },
    { "RightBracketsInText", "<a>]] ] ]]</a>", true },
    { "ColonInLocalPartNotAllowedButDotsAre", "<a.b-c_d xmlns:p.q=\"u\" p.q:r.s=\"1\"/>", true },
    { "NestedDefaultUndeclared", "<a xmlns=\"u\"><b xmlns=\"\"><c xmlns=\"v\"/></b></a>", true },
    { "DeclarationVersionNotChecked", "<?xml version=\"1.1\"?><a/>", true },
    // Text is judged sixteen bytes at a time: what stops a block at its edges ("<a>" puts the text's
    // first byte at offset 3 of the input).
    { "SpecialCharactersAtBlockEdges",
        "<a>" + std::string(12, 'x') + "&amp;" + std::string(10, 'y') + "\t" + std::string(15, 'z') + "\r\n"
            + std::string(14, 'w') + "]" + std::string(16, 'v') + "</a>",
        true },
    { "NonAsciiStraddlingBlockEdges",
        "<a>" + std::string(12, 'x') + "\xC3\xA9" + std::string(13, 'y') + "\xE4\xB8\xAD"
            + std::string(13, 'z') + "\xF0\x9F\x98\x80" + std::string(17, 'w') + "</a>",
        true },
    { "AttributeValuesAcrossBlockEdges",
        "<a x=\"" + std::string(13, 'v') + "&amp;" + std::string(16, 'w') + "\t" + std::string(15, 'u')
            + "\xC3\xA9\" y='" + std::string(16, 'q') + "\"'/>",
        true },
    { "LessThanInAttributeAtBlockEdge", "<a x=\"" + std::string(16, 'v') + "<\"/>", false },
    { "ControlCharacterInAttributeAtBlockEdge", "<a x=\"" + std::string(15, 'v') + "\x02\"/>", false },
    { "TagAfterFullBlocks", "<a>" + std::string(29, 'x') + "<b/>" + std::string(16, 'y') + "</a>", true },
    { "CdataEndAtBlockEdge", "<a>" + std::string(15, 'x') + "]]>" + "</a>", false },
    { "ControlCharacterAtBlockEdge", "<a>" + std::string(16, 'x') + "\x01" + "</a>", false },
    { "InvalidUtf8AtBlockEdge", "<a>" + std::string(15, 'x') + "\xC3\x28" + std::string(16, 'y') + "</a>",
        false },

    // Left to expat: other encodings and unusual declarations.
    { "Utf16LittleEndian", std::string("\xFF\xFE<\0a\0/\0>\0", 10), true, true },
    { "Utf16BigEndian", std::string("\xFE\xFF\0<\0a\0/\0>", 10), true, true },
    { "Latin1Declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", true, true },
    { "UnknownEncoding", "<?xml version=\"1.0\" encoding=\"latin1\"?><a/>", false, true },
    { "DeclarationWithoutVersion", "<?xml encoding=\"UTF-8\"?><a/>", false, true },
    { "DeclarationOutOfOrder", "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><a/>", false,
        true },
    { "DeclarationBadStandalone", "<?xml version=\"1.0\" standalone=\"maybe\"?><a/>", false, true },
    { "DeclarationUnclosed", "<?xml version=\"1.0\"", false, true },

    // Refused.
    { "EmptyInput", "", false },
    { "OnlyWhiteSpace", "  \n ", false },
    { "OnlyDeclaration", "<?xml version=\"1.0\"?>", false },
    { "MismatchedTags", "<a><b></a></b>", false },
    { "EndTagPrefixDiffers", "<p:a xmlns:p=\"u\" xmlns:q=\"u\"></q:a>", false },
    { "UnclosedRoot", "<a><b/>", false },
    { "TwoRoots", "<a/><b/>", false },
    { "EndTagOutsideRoot", "<a/></a>", false },
    { "TextAfterRoot", "<a/>x", false },
    { "TextBeforeRoot", "x<a/>", false },
    { "ReferenceOutsideRoot", "<a/>&amp;", false },
    { "UndefinedEntity", "<a>&nbsp;</a>", false },
    { "UndefinedEntityInAttribute", "<a x=\"&foo;\"/>", false },
    { "ReferenceWithoutSemicolon", "<a>&amp x</a>", false },
    { "BareAmpersand", "<a>a & b</a>", false },
    { "CharacterReferenceToNul", "<a>&#0;</a>", false },
    { "CharacterReferenceToControl", "<a>&#1;</a>", false },
    { "CharacterReferenceToSurrogate", "<a>&#xD800;</a>", false },
    { "CharacterReferenceToFffe", "<a>&#xFFFE;</a>", false },
    { "CharacterReferenceTooLarge", "<a>&#x110000;</a>", false },
    { "CharacterReferenceHuge", "<a>&#99999999999999999999;</a>", false },
    { "CharacterReferenceEmpty", "<a>&#x;</a>", false },
    { "CharacterReferenceUpperX", "<a>&#X41;</a>", false },
    { "UnboundElementPrefix", "<p:a/>", false },
    { "UnboundAttributePrefix", "<a p:x=\"1\"/>", false },
    { "UnboundAfterScopeEnds", "<a><b xmlns:p=\"u\"/><p:c/></a>", false },
    { "PrefixUndeclared", "<a xmlns:p=\"\"/>", false },
    { "XmlnsPrefixDeclared", "<a xmlns:xmlns=\"u\"/>", false },
    { "XmlPrefixRebound", "<a xmlns:xml=\"u\"/>", false },
    { "XmlNamespaceOnOtherPrefix", "<a xmlns:p=\"http://www.w3.org/XML/1998/namespace\"/>", false },
    { "XmlnsNamespaceBound", "<a xmlns:p=\"http://www.w3.org/2000/xmlns/\"/>", false },
    { "DefaultBoundToXmlNamespace", "<a xmlns=\"http://www.w3.org/XML/1998/namespace\"/>", false },
    { "XmlnsPrefixOnElement", "<xmlns:a/>", false },
    { "TwoColons", "<a:b:c xmlns:a=\"u\"/>", false },
    { "EmptyLocalPart", "<a:/>", false },
    { "EmptyPrefix", "<:a/>", false },
    { "DoctypeBeforeRoot", "<!DOCTYPE a><a/>", false },
    { "DoctypeWithEntities", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false },
    { "DoctypeAfterComment", "<!-- c --><!DOCTYPE a><a/>", false },
    { "DoctypeInsideRoot", "<a><!DOCTYPE a></a>", false },
    { "DoctypeAfterRoot", "<a/><!DOCTYPE a>", false },
    { "InvalidUtf8Lead", "<a>\xFF</a>", false },
    { "InvalidUtf8Continuation", "<a>\xC3\x28</a>", false },
    { "OverlongUtf8", "<a>\xC0\xAF</a>", false },
    { "OverlongUtf8ThreeBytes", "<a>\xE0\x80\x80</a>", false },
    { "Utf8Surrogate", "<a>\xED\xA0\x80</a>", false },
    { "Utf8Fffe", "<a>\xEF\xBF\xBE</a>", false },
    { "Utf8BeyondUnicode", "<a>\xF4\x90\x80\x80</a>", false },
    { "TruncatedUtf8AtEnd", "<a>\xE4\xB8", false },
    { "InvalidUtf8InAttribute", "<a x=\"\xFF\"/>", false },
    { "InvalidUtf8InComment", "<a><!--\xFF--></a>", false },
    { "InvalidUtf8InName", "<a\xFF/>", false },
    { "NonNameCharacterInName", "<a\xB7/>", false },
    { "NameStartingWithNonStartCharacter", "<\xC2\xB7/>", false },
    { "ControlCharacterInText", "<a>\x01</a>", false },
    { "NulInText", std::string("<a>\0</a>", 8), false },
    { "ControlCharacterInAttribute", "<a x=\"\x0B\"/>", false },
    { "ControlCharacterInCdata", "<a><![CDATA[\x1F]]></a>", false },
    { "ControlCharacterInProcessingInstruction", "<a><?p \x02?></a>", false },
    { "FormFeedAfterRoot", "<a/>\x0C", false },
    { "DuplicateAttribute", "<a x=\"1\" x=\"2\"/>", false },
    { "DuplicateExpandedAttribute", "<a xmlns:p=\"u\" xmlns:q=\"u\" p:x=\"1\" q:x=\"2\"/>", false },
    { "DuplicateNamespaceDeclaration", "<a xmlns:p=\"u\" xmlns:p=\"v\"/>", false },
    { "LessThanInAttribute", "<a x=\"a<b\"/>", false },
    { "UnquotedAttribute", "<a x=1/>", false },
    { "AttributesNotSeparated", "<a x=\"1\"y=\"2\"/>", false },
    { "AttributeWithoutValue", "<a x/>", false },
    { "SpaceAfterLessThan", "< a/>", false },
    { "SpaceInEndTagStart", "<a></ a>", false },
    { "SpaceInsideEmptyTagEnd", "<a/ >", false },
    { "CdataEndInText", "<a>]]></a>", false },
    { "CdataOutsideRoot", "<![CDATA[x]]><a/>", false },
    { "CdataLowerCase", "<a><![cdata[x]]></a>", false },
    { "UnclosedCdata", "<a><![CDATA[x", false },
    { "DoubleHyphenInComment", "<a><!-- a -- b --></a>", false },
    { "CommentEndingInHyphen", "<a><!-- a ---></a>", false },
    { "UnclosedComment", "<a><!-- x", false },
    { "DeclarationNotAtStart", " <?xml version=\"1.0\"?><a/>", false },
    { "DeclarationInsideRoot", "<a><?xml version=\"1.0\"?></a>", false },
    { "ReservedTargetOtherCase", "<a><?XmL x?></a>", false },
    { "ProcessingInstructionTargetWithColon", "<a " W "><?w:x y?></a>", false },
    { "ProcessingInstructionWithoutSpace", "<a><?p\x01?></a>", false },
    { "TruncatedStartTag", "<a x=\"1\"", false },
    { "TruncatedEndTag", "<a></a", false },
    { "TruncatedReference", "<a>&amp", false },
    { "TruncatedAfterCr", "<a>\r", false },
    { "UnknownMarkupDeclaration", "<a><!ELEMENT a ANY></a>", false },
};

class FastXmlSnippets : public ::testing::TestWithParam<Snippet> { };

TEST_P(FastXmlSnippets, AgreeWithExpat)
{
    // First the table's verdict is checked against expat alone, reading the input in one call.
    // Then agreement and the fallback expectation are checked at chunk sizes 1, 2, 5 and the whole
    // input; size 1 splits every name, reference and multi-byte character across reads, and
    // SCOPED_TRACE labels each failure with its chunk.
    const Snippet& s = GetParam();
    const Outcome reference = parseWithExpat(s.xml, s.xml.size() + 1);
    EXPECT_EQ(reference.accepted, s.accepted) << "expat: " << reference.message;
    for (std::size_t chunk : { std::size_t(1), std::size_t(2), std::size_t(5), s.xml.size() + 1 }) {
        SCOPED_TRACE(chunk);
        expectAgreement(s.xml, chunk);
        // parseFast runs a second time here only to read fellBack.
        EXPECT_EQ(parseFast(s.xml, chunk).fellBack, s.leftToExpat);
    }
}

INSTANTIATE_TEST_SUITE_P(All, FastXmlSnippets, ::testing::ValuesIn(kSnippets),
    [](const ::testing::TestParamInfo<Snippet>& info) { return std::string(info.param.name); });

// Names are compared a word of eight bytes at a time, the last word overlapping: a difference at any
// place of any length is seen, in separate copies (not the same pointer).
TEST(SameBytes, SeesADifferenceAtEveryPlace)
{
    // Lengths 0 to 25 cover the empty string, lengths below one eight-byte word, exact multiples
    // of 8 and every tail length; 'a' + i stays a letter for i up to 25.
    for (std::size_t n = 0; n <= 25; ++n) {
        std::string a;
        for (std::size_t i = 0; i < n; ++i)
            a += static_cast<char>('a' + i);
        const std::string copy = a;
        EXPECT_TRUE(sameBytes(a, copy)) << n;
        // A length difference alone must also count as different.
        EXPECT_FALSE(sameBytes(a, copy + 'z')) << n;
        for (std::size_t i = 0; i < n; ++i) {
            std::string other = a;
            // XOR 0x20 turns the lower-case letter at i into upper case, a one-bit difference at
            // that place only.
            other[i] = static_cast<char>(other[i] ^ 0x20);
            EXPECT_FALSE(sameBytes(a, other)) << n << " at " << i;
        }
    }
}

// Spot checks that the comparison itself sees what matters: resolved names and decoded values.
TEST(FastXml, DeliversResolvedNamesAndNormalizedValues)
{
    // Traced: the default namespace u applies to a but not to y, since unprefixed attributes get
    // no namespace; p:x becomes v|x and "1\r\n2" is normalized to "1 2"; &lt; gives "<"; xmlns=""
    // leaves b bare; "\r\n" in text becomes one \n, logged as \x0a; namespace declarations never
    // appear as attributes. Chunk 3 splits tags across reads.
    const Outcome out = parseFast(
        "<a xmlns=\"u\" xmlns:p=\"v\" p:x=\"1\r\n2\" y=\"&lt;\"><b xmlns=\"\">t&amp;\r\n</b></a>", 3);
    ASSERT_TRUE(out.accepted) << out.message;
    EXPECT_EQ(out.events, "<u|a v|x=\"1 2\" y=\"<\"><b>[t&\\x0a]</b></u|a>");
}

// ---- (b) mutated WordprocessingML ----

const char* const kSeeds[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"w14\">"
    "<w:body><w:p w:rsidR=\"00A1\" w:rsidRDefault=\"00B2\"><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
    "<w:r><w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\">Caf\xC3\xA9 &amp; "
    "cr\xC3\xA8me </w:t></w:r>"
    "<w:r><w:tab/><w:t>&lt;tag&gt; &#x4E2D;&#20013;</w:t></w:r></w:p>"
    "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell\xF0\x9F\x98\x80</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
    "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:body></w:document>",

    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
    "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space='preserve'> PAGE "
    "</w:instrText></w:r>"
    "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><!-- note --><?mso-app x?>"
    "<w:r><w:t><![CDATA[a<b]]>\r\ntail</w:t></w:r></w:p>"
    "<v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns=\"urn:default\" style=\"a:b;\r\n "
    "c\"><txbx>in</txbx></v:shape>"
    "</w:body></w:document>\n",
};

// Fragments that tend to reach the interesting paths when spliced in.
const char* const kSplices[] = { "<", ">", "&", ";", "&amp;", "&#", "]]>", "\r", "\r\n", "\"", "'", "=", ":",
    "/>", "</", "<!--", "-->", "<![CDATA[", "<?", "?>", "xmlns:", "xmlns=\"\"", " w:a=\"1\"", "\xC3", "\xA9",
    "\xE4\xB8\xAD", "\xF0\x9F", "\x01", "\t", "<!DOCTYPE a>", "\xEF\xBB\xBF" };

// Applies one to three random edits, each of six kinds chosen uniformly. pick(n) draws from 0 to n
// - 1 and returns 0 for n = 0, so an empty string still gets a valid position. The result depends
// only on the input and the generator's state, so a fixed seed repeats the same documents.
std::string mutate(std::string s, std::mt19937& random)
{
    auto pick = [&](std::size_t n) {
        return n == 0 ? std::size_t(0) : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const int edits = 1 + static_cast<int>(pick(3));
    for (int i = 0; i < edits; ++i) {
        switch (pick(6)) {
        case 0: // flip a bit
            if (!s.empty())
                s[pick(s.size())] ^= static_cast<char>(1 << pick(8));
            break;
        case 1: // replace a byte
            if (!s.empty())
                s[pick(s.size())] = static_cast<char>(pick(256));
            break;
        case 2: // truncate
            // Cuts to any length from 0 to the full size, both ends included.
            s.resize(pick(s.size() + 1));
            break;
        case 3: { // duplicate a slice
            const std::size_t from = pick(s.size() + 1);
            // length never runs past the end: with 100 bytes and from = 90 it is 0 to 10; the copy
            // is then inserted anywhere, the end included.
            const std::size_t length = pick(std::min<std::size_t>(40, s.size() - from) + 1);
            s.insert(pick(s.size() + 1), s.substr(from, length));
            break;
        }
        case 4: { // delete a slice
            const std::size_t from = pick(s.size() + 1);
            // Removes 0 to 11 bytes; std::string::erase stops at the end when fewer remain.
            s.erase(from, pick(12));
            break;
        }
        default: // splice in a fragment
            s.insert(pick(s.size() + 1), kSplices[pick(std::size(kSplices))]);
            break;
        }
    }
    return s;
}

TEST(FastXml, AgreesWithExpatOnMutatedDocuments)
{
    // A fixed seed makes every run mutate the same 6000 documents, so a failure can be reproduced.
    // Documents alternate between the two seeds, and each gets a chunk size from the list, from
    // single bytes to one read.
    std::mt19937 random(20240611);
    const std::size_t chunks[] = { 1, 2, 3, 7, 64, 1 << 16 };
    int accepted = 0;
    for (int i = 0; i < 6000; ++i) {
        const std::string xml = mutate(kSeeds[i % std::size(kSeeds)], random);
        const std::size_t chunk = chunks[random() % std::size(chunks)];
        expectAgreement(xml, chunk);
        // expectAgreement's ASSERTs only leave that helper; this check ends the test at the first
        // disagreement instead of logging thousands.
        if (::testing::Test::HasFatalFailure())
            return;
        // Expat runs again on the whole input only to count accepted documents for the check
        // below.
        accepted += parseWithExpat(xml, xml.size() + 1).accepted;
    }
    // The mutations must leave enough documents intact for the event comparison to matter.
    EXPECT_GT(accepted, 300);
}

// ---- limits, stops and read failures ----

TEST(FastXml, DepthIsCappedLikeThePackageReader)
{
    const std::size_t cap = FastXmlLimits::kMaxDepth;
    // nested(n) writes n opening tags then n closing ones; cap levels are accepted and one more is
    // refused with the depth message.
    auto nested = [](std::size_t depth) {
        std::string s;
        for (std::size_t i = 0; i < depth; ++i)
            s += "<a>";
        for (std::size_t i = 0; i < depth; ++i)
            s += "</a>";
        return s;
    };
    FastXmlResult result;
    EXPECT_TRUE(parseFast(nested(cap), 1 << 16, &result).accepted) << result.message;
    EXPECT_FALSE(parseFast(nested(cap + 1), 1 << 16, &result).accepted);
    EXPECT_EQ(result.message, "elements nested deeper than 100000 levels");
}

TEST(FastXml, LongTextIsStreamedButLongMarkupIsRefused)
{
    // Character data longer than kMaxToken is delivered as text, merged by the log into one run,
    // while an attribute value of kMaxToken bytes makes its start tag longer than kMaxToken and
    // refuses the input before any event. One scanner serves both scans.
    const std::string longText = "<a>" + std::string(FastXmlLimits::kMaxToken + 1000, 'x') + "</a>";
    FastXmlScanner scanner;
    RecordingSink sink;
    FastXmlResult result = scanner.scan(memorySource(longText, 1 << 20), sink);
    EXPECT_EQ(result.status, FastXmlResult::Status::Ok) << result.message;
    EXPECT_EQ(sink.log.finish(), "<a>[" + std::string(FastXmlLimits::kMaxToken + 1000, 'x') + "]</a>");

    const std::string longTag = "<a x=\"" + std::string(FastXmlLimits::kMaxToken, 'x') + "\"/>";
    RecordingSink tagSink;
    result = scanner.scan(memorySource(longTag, 1 << 20), tagSink);
    EXPECT_EQ(result.status, FastXmlResult::Status::Malformed);
    EXPECT_EQ(result.message, "markup longer than 16 MiB");
    EXPECT_EQ(tagSink.log.events, 0u);
}

TEST(FastXml, ErrorsGiveLineAndColumnAcrossChunks)
{
    // Traced: the third line is "  <c></d></a>"; two spaces and "<c>" take columns 1 to 5, so the
    // mismatched "</d>" starts at column 6. Columns count from 1 and must come out the same
    // whether the newlines arrive in the same read as the error or in earlier ones.
    const std::string xml = "<a>\n<b>x</b>\n  <c></d></a>";
    for (std::size_t chunk : { std::size_t(1), std::size_t(4), std::size_t(100) }) {
        FastXmlResult result;
        parseFast(xml, chunk, &result);
        EXPECT_EQ(result.status, FastXmlResult::Status::Malformed);
        EXPECT_EQ(result.message, "XML error: mismatched tag");
        EXPECT_EQ(result.line, 3u);
        EXPECT_EQ(result.column, 6u);
    }
}

TEST(FastXml, StopsRightAfterTheSinkAsks)
{
    FastXmlScanner scanner;
    RecordingSink sink;
    sink.stopAfter = 3;
    // Events are start a, start b and the text; the third turns stopped() true and the scanner
    // returns Stopped without delivering "</b>". Column 7 because "<a><b>" fills columns 1 to 6.
    const FastXmlResult result = scanner.scan(memorySource("<a><b>text</b><c/></a>", 2), sink);
    EXPECT_EQ(result.status, FastXmlResult::Status::Stopped);
    EXPECT_EQ(sink.log.events, 3u);
    EXPECT_EQ(result.column, 7u); // the text that was the third event
}

TEST(FastXml, ReadFailureIsReported)
{
    FastXmlScanner scanner;
    RecordingSink sink;
    int calls = 0;
    // The source gives "<a>" on its first call and -1 on every later one; the status must be
    // ReadFailed, not Malformed, although what was read is an unclosed element.
    const FastXmlResult result = scanner.scan(
        [&](char* buffer, std::size_t) -> std::int64_t {
            if (calls++ > 0)
                return -1;
            std::memcpy(buffer, "<a>", 3);
            return 3;
        },
        sink);
    EXPECT_EQ(result.status, FastXmlResult::Status::ReadFailed);
}

TEST(FastXml, ScannerIsReusable)
{
    // The first input ends with its binding still open; none of it may leak into the second.
    FastXmlScanner scanner;
    // The first scan ends with p bound to u and two elements open. The second must refuse p:b as
    // unbound, so the binding was dropped; the third must resolve p to v, not u, and log only its
    // own element.
    RecordingSink first;
    EXPECT_EQ(scanner.scan(memorySource("<p:a xmlns:p=\"u\"><p:b>", 4), first).status,
        FastXmlResult::Status::Malformed);
    RecordingSink second;
    EXPECT_EQ(
        scanner.scan(memorySource("<a><p:b/></a>", 4), second).status, FastXmlResult::Status::Malformed);
    RecordingSink third;
    EXPECT_EQ(
        scanner.scan(memorySource("<p:a xmlns:p=\"v\">x</p:a>", 4), third).status, FastXmlResult::Status::Ok);
    EXPECT_EQ(third.log.finish(), "<v|a>[x]</v|a>");
}

// ---- (c) the real documents ----

TEST(FastXml, AgreesWithExpatOnRealDocuments)
{
    // The corpus is optional: without one the test is skipped. Files that cannot be opened, are
    // not zip packages, lack word/document.xml or cannot be read are passed over silently, but at
    // least one document must be compared.
    const QString corpus = test::sharedCorpusDir();
    if (corpus.isEmpty())
        GTEST_SKIP() << "no corpus beside the project";
    int compared = 0;
    QDirIterator it(corpus,
        { QStringLiteral("*.docx"), QStringLiteral("*.docm"), QStringLiteral("*.dotx"),
            QStringLiteral("*.dotm") },
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        MemoryByteSource source(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        DocumentText failure;
        const auto package = ZipPackage::open(source, failure);
        if (!package)
            continue;
        const QString name = QStringLiteral("word/document.xml");
        const std::int64_t index = package->find(name);
        if (index < 0)
            continue;
        const auto stream = package->openEntry(index, name, 512u << 20, failure);
        QByteArray xml;
        if (!stream || !stream->readAll(xml))
            continue;
        SCOPED_TRACE(path.toStdString());
        const std::string_view view(xml.constData(), static_cast<std::size_t>(xml.size()));
        // Both parsers read in chunks of 1 << 16 = 65536 bytes.
        const Outcome reference = parseWithExpat(view, 1 << 16);
        const Outcome fast = parseFast(view, 1 << 16);
        EXPECT_EQ(fast.accepted, reference.accepted) << fast.message << " / " << reference.message;
        // EXPECT_TRUE rather than EXPECT_EQ, so a mismatch does not print both event logs of a
        // whole document.
        EXPECT_TRUE(fast.events == reference.events);
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// The package readers' expat path runs expat without namespace processing and resolves prefixes
// itself; it must still refuse the names namespace processing refuses, as the fast scanner does,
// or a part would read differently by the encoding it is saved in.
TEST(XmlPartParsers, RefuseTheSameNames)
{
    // Discards every event; only the verdict and the failure record matter here.
    struct Ignore final : XmlPartHandler {
        void startElement(const XmlName&, const XmlAttributes&) override { }
        void endElement() override { }
        void characters(const char*, int) override { }
    };
    // Each input either uses an unbound prefix (the first binds p but uses q) or puts a colon
    // where namespace processing refuses one.
    const char* const cases[] = {
        "<r xmlns:p=\"urn:p\"><x a=\"1\" q:b=\"2\"/></r>", // attribute prefix unbound
        "<r :a=\"1\"/>", // empty prefix
        "<r a:=\"1\" xmlns:a=\"urn:a\"/>", // empty local name
        "<r xmlns:p=\"urn:p\" p:x:y=\"1\"/>", // two colons
        "<p:r:s xmlns:p=\"urn:p\"/>", // two colons in an element name
        "<?:x?><r/>", // a processing instruction's target with a colon
        "<r><?p:q data?></r>",
    };
    // Each input goes through both parsers, each over its own xmlSourceOf of the same bytes, and
    // both must fail as Damaged. failure is shared, so the detail text is checked once, after the
    // second call.
    for (const char* xml : cases) {
        SCOPED_TRACE(xml);
        const MemoryByteSource source(xml, std::strlen(xml));
        Ignore fast, expat;
        DocumentText failure;
        EXPECT_FALSE(parseXmlSource(xmlSourceOf(source, QStringLiteral("part")), fast, failure));
        EXPECT_EQ(failure.failure, ReadFailure::Damaged);
        EXPECT_FALSE(parseXmlSourceWithExpat(xmlSourceOf(source, QStringLiteral("part")), expat, failure));
        EXPECT_EQ(failure.failure, ReadFailure::Damaged);
        EXPECT_TRUE(failure.detail.contains(QStringLiteral("XML error"))) << failure.detail.toStdString();
    }
}

} // namespace
} // namespace lexomira::documents
