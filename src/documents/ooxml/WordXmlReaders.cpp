/*
 * Turns the two single-file Word XML forms into text by filtering parser events and passing the
 * rest to one WordprocessingTextHandler. Both handlers derive from ForwardingHandler, which owns
 * that text mapping and, after each forwarded event, copies any stop the mapping asked for onto
 * the parser handler. Word2003Handler counts nesting depth to drop notes, headers, footers and
 * non-revision annotations, and it renames deletion annotations to w:del. FlatOpcHandler walks the
 * package to the first main-document part with inline XML data and forwards only that data's
 * contents. Each read function parses once, then checks what its handler saw before taking the
 * text.
 */
#include "documents/ooxml/WordXmlReaders.h"

#include "documents/ooxml/OoxmlReader.h"
#include "documents/ooxml/WordprocessingText.h"
#include "documents/xml/XmlNamespace.h"
#include "documents/xml/XmlPart.h"

#include <QString>

namespace lexomira::documents {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kWord2003 = "http://schemas.microsoft.com/office/word/2003/wordml"sv;
constexpr std::string_view kAml = "http://schemas.microsoft.com/aml/2001/core"sv;
constexpr std::string_view kXmlPackage = "http://schemas.microsoft.com/office/2006/xmlPackage"sv;

DocumentText textOf(WordprocessingTextHandler& handler)
{
    // Finishing closes the open story and hands back the mapped text as a success; both readers
    // return parse failures before they get here.
    return DocumentText::success(handler.finish());
}

// Hands events on to the WordprocessingML text mapping, except inside the regions `skip` leaves
// out, and passes on the mapping's stop.
class ForwardingHandler : public XmlPartHandler {
protected:
    void forwardStart(const XmlName& name, const XmlAttributes& attributes)
    {
        m_text.startElement(name, attributes);
        // Checked after every forwarded event, so the parse halts at the first event the mapping
        // refuses, such as text over the length limit.
        passOnStop();
    }
    void forwardEnd()
    {
        m_text.endElement();
        passOnStop();
    }
    void forwardCharacters(const char* data, int length)
    {
        m_text.characters(data, length);
        passOnStop();
    }
    void passOnStop()
    {
        if (m_text.stopFailure() != ReadFailure::None)
            stop(m_text.stopFailure(), m_text.stopDetail());
    }

    // The single text mapping every forwarded event reaches; the subclasses decide which events
    // get this far.
    WordprocessingTextHandler m_text;
};

// Word 2003 XML: the body reads like WordprocessingML, but notes sit inline in their runs, headers
// and footers inline in the section properties, and revisions and comments are aml:annotation
// elements.
class Word2003Handler final : public ForwardingHandler {
public:
    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        // Inside a skipped region only depth is counted, and endElement lowers it, so the region
        // ends when its opening element closes. Example: hdr > p > r gives depths 1, 2, 3, and the
        // three ends bring it back to 0.
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return;
        }
        // Only the first element is the root. Its name decides whether the file is Word 2003 XML
        // at all, and an xml:space="preserve" on it makes every text element keep its white space.
        if (!m_sawRoot) {
            m_sawRoot = true;
            m_isWord2003 = name.ns == kWord2003 && name.local == "wordDocument"sv;
            const char* space = attributes.find(kXmlNamespace, "space"sv);
            m_text.setPreserveSpace(space && std::string_view(space) == "preserve"sv);
        }
        // Inline notes and section headers and footers are not body text, so their whole subtree
        // is skipped.
        if (name.ns == kWord2003
            && (name.local == "footnote"sv || name.local == "endnote"sv || name.local == "hdr"sv
                || name.local == "ftr"sv)) {
            m_skipDepth = 1;
            return;
        }
        // An annotation is handled by its w:type. A deletion becomes a w:del, so the mapping
        // treats its content as deleted. An insertion passes through under its own name, which the
        // mapping reads as a plain element, so its children count as ordinary content. Any other
        // type, or a missing one, is skipped whole.
        if (name.ns == kAml && name.local == "annotation"sv) {
            const char* type = attributes.find(kWord2003, "type"sv);
            const std::string_view t = type ? std::string_view(type) : std::string_view();
            if (t == "Word.Deletion"sv) {
                // Deleted runs, or a deleted paragraph mark when inside the mark's properties.
                forwardStart(XmlName { kWord2003, "del"sv }, attributes);
                return;
            }
            if (t != "Word.Insertion"sv) {
                m_skipDepth = 1; // comments, former formatting, bookmarks
                return;
            }
        }
        forwardStart(name, attributes);
    }
    // Mirrors startElement: an end inside a skipped region only lowers the depth, and the element
    // that opened the region brings it back to 0 without being forwarded.
    void endElement() override
    {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return;
        }
        forwardEnd();
    }
    void characters(const char* data, int length) override
    {
        if (m_skipDepth == 0)
            forwardCharacters(data, length);
    }

    bool isWord2003() const { return m_isWord2003; }
    DocumentText text() { return textOf(m_text); }

private:
    int m_skipDepth = 0;
    bool m_sawRoot = false;
    bool m_isWord2003 = false;
};

// Flat OPC (a Word XML package): the main document part is the pkg:xmlData of the pkg:part
// whose content type is a WordprocessingML main part.
class FlatOpcHandler final : public ForwardingHandler {
public:
    // m_depth counts every element, forwarded or not, so the part and data boundaries are found by
    // comparing depths.
    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        ++m_depth;
        if (m_state == State::InData) {
            forwardStart(name, attributes);
            return;
        }
        // Outside the chosen data, elements outside the package namespace carry nothing to look
        // for.
        if (name.ns != kXmlPackage)
            return;
        // Only the first part whose contentType is a main story is taken. Once the state is Done,
        // later parts match neither branch.
        if (m_state == State::Searching && name.local == "part"sv) {
            const char* type = attributes.find(kXmlPackage, "contentType"sv);
            if (type && isWordMainType(QString::fromUtf8(type))) {
                m_state = State::InPart;
                m_partDepth = m_depth;
                const char* partName = attributes.find(kXmlPackage, "name"sv);
                m_partName = partName ? QString::fromUtf8(partName) : QString();
            }
        } else if (m_state == State::InPart && name.local == "xmlData"sv && m_depth == m_partDepth + 1) {
            m_state = State::InData;
            m_dataDepth = m_depth;
        }
    }
    void endElement() override
    {
        // The end of the xmlData element itself finishes the search. Ends of its descendants go to
        // the mapping, pairing with the starts forwarded above.
        if (m_state == State::InData) {
            if (m_depth == m_dataDepth)
                m_state = State::Done;
            else
                forwardEnd();
        } else if (m_state == State::InPart && m_depth == m_partDepth) {
            m_state = State::Searching; // a main part without XML data: look on
        }
        // Lowered last, so the comparisons above still see the depth of the element that is
        // closing.
        --m_depth;
    }
    void characters(const char* data, int length) override
    {
        if (m_state == State::InData)
            forwardCharacters(data, length);
    }

    bool foundMainPart() const { return m_state == State::Done; }
    DocumentText text() { return textOf(m_text); }

private:
    enum class State { Searching, InPart, InData, Done };
    State m_state = State::Searching;
    std::size_t m_depth = 0;
    std::size_t m_partDepth = 0;
    std::size_t m_dataDepth = 0;
    QString m_partName;
};

} // namespace

// Parse failures come back as parseXmlSource filled them in. The root check is only recorded
// during the parse, so a well-formed file with the wrong root is refused after the whole parse.
DocumentText readWord2003Xml(const ByteSource& source)
{
    Word2003Handler handler;
    DocumentText failure;
    if (!parseXmlSource(xmlSourceOf(source, QStringLiteral("Word 2003 XML document")), handler, failure))
        return failure;
    if (!handler.isWord2003())
        return DocumentText::error(ReadFailure::UnsupportedFormat,
            QStringLiteral("XML document with a wordDocument root outside the Word 2003 "
                           "namespace, not a Word document"));
    return handler.text();
}

// A file whose parts never include a main-story part with xmlData parses without error and is
// refused here as an unsupported format.
DocumentText readFlatOpc(const ByteSource& source)
{
    FlatOpcHandler handler;
    DocumentText failure;
    if (!parseXmlSource(xmlSourceOf(source, QStringLiteral("Word XML package")), handler, failure))
        return failure;
    if (!handler.foundMainPart())
        return DocumentText::error(ReadFailure::UnsupportedFormat,
            QStringLiteral("XML package (flat OPC) without a Word main document part"));
    return handler.text();
}

} // namespace lexomira::documents
