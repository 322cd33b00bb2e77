/*
 * Reads a Word OOXML zip package into text. readPackageAt checks [Content_Types].xml and
 * _rels/.rels, follows the officeDocument relationship to the main part and checks its content
 * type. readMainPart then reads that part's own relationships to find its styles (for hidden text)
 * and its altChunk targets, and streams the part through WordprocessingTextHandler. Each package
 * has one AltChunks, which reads imported parts by content type (HTML, web archive, RTF, plain
 * text, or a nested package or main part), caches each result by part name and holds the total
 * imported text to the limit. Nesting goes through readZipDocumentAt and readPackageAt with a
 * growing depth that readUncached bounds, and nested packages share the outer package's inflate
 * budget.
 */
#include "documents/ooxml/OoxmlReader.h"

#include "documents/container/ByteSource.h"
#include "documents/container/PackageLimits.h"
#include "documents/container/ZipPackage.h"
#include "documents/html/HtmlReader.h"
#include "documents/html/WebArchiveReader.h"
#include "documents/ooxml/WordprocessingText.h"
#include "documents/plain/PlainTextReader.h"
#include "documents/rtf/RtfReader.h"
#include "documents/xml/XmlPart.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

namespace lexomira::documents {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types"sv;
constexpr std::string_view kRelationshipsNs
    = "http://schemas.openxmlformats.org/package/2006/relationships"sv;
// Both the transitional and the strict relationship types are accepted for the main part, the
// styles and altChunk imports.
constexpr std::string_view kOfficeDocumentTransitional
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"sv;
constexpr std::string_view kOfficeDocumentStrict
    = "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument"sv;

constexpr std::string_view kStylesTransitional
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles"sv;
constexpr std::string_view kStylesStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships/styles"sv;
constexpr std::string_view kAltChunkTransitional
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/aFChunk"sv;
constexpr std::string_view kAltChunkStrict
    = "http://purl.oclc.org/ooxml/officeDocument/relationships/aFChunk"sv;

// A document imported through altChunk may import others; deeper than this is refused.
constexpr int kMaxAltChunkDepth = 4;

// Zip entry names of the two parts every package must have.
const QString kContentTypesPart = QStringLiteral("[Content_Types].xml");
const QString kRootRelationshipsPart = QStringLiteral("_rels/.rels");

QString describeOtherPackage(const QString& type)
{
    // Case-insensitive substring tests; an empty type matches none of them and falls through to
    // the empty-type message.
    const QString lower = type.toLower();
    if (lower.contains(QLatin1String("spreadsheetml")) || lower.contains(QLatin1String("ms-excel")))
        return QStringLiteral("Excel workbook (a spreadsheet package, not a Word document)");
    if (lower.contains(QLatin1String("presentationml")) || lower.contains(QLatin1String("ms-powerpoint")))
        return QStringLiteral("PowerPoint presentation (a presentation package, not a Word document)");
    if (lower.contains(QLatin1String("visio")))
        return QStringLiteral("Visio drawing (a drawing package, not a Word document)");
    if (type.isEmpty())
        return QStringLiteral("OOXML package whose main part has no content type");
    return QStringLiteral("OOXML package whose main part is \"%1\", not a Word document").arg(type);
}

// [Content_Types].xml: the Default (by extension) and Override (by part name) rules.
class ContentTypesHandler final : public XmlPartHandler {
public:
    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        // Elements in other namespaces, and rules without a ContentType, are ignored.
        if (name.ns != kContentTypesNs)
            return;
        const char* type = attributes.find({}, "ContentType"sv);
        if (!type)
            return;
        if (name.local == "Default"sv) {
            if (const char* extension = attributes.find({}, "Extension"sv))
                defaults.push_back({ QString::fromUtf8(extension), QString::fromUtf8(type) });
        } else if (name.local == "Override"sv) {
            if (const char* part = attributes.find({}, "PartName"sv))
                overrides.push_back({ QUrl::fromPercentEncoding(part), QString::fromUtf8(type) });
        }
    }
    void endElement() override { }
    void characters(const char*, int) override { }

    // An Override for the exact part name wins over a Default for its extension. Entry names have
    // no leading slash, while part names do; both comparisons ignore case.
    QString typeOf(const QString& entryName) const
    {
        const QString partName = QLatin1Char('/') + entryName;
        for (const auto& [name, type] : overrides)
            if (name.compare(partName, Qt::CaseInsensitive) == 0)
                return type;
        const qsizetype slash = entryName.lastIndexOf(QLatin1Char('/'));
        const qsizetype dot = entryName.lastIndexOf(QLatin1Char('.'));
        // Only a dot in the last segment counts: "word/x" and "a.b/c" have no extension, while
        // "word/document.xml" has "xml".
        if (dot <= slash)
            return {};
        const QString extension = entryName.mid(dot + 1);
        for (const auto& [ext, type] : defaults)
            if (ext.compare(extension, Qt::CaseInsensitive) == 0)
                return type;
        return {};
    }

    std::vector<std::pair<QString, QString>> defaults;
    std::vector<std::pair<QString, QString>> overrides;
};

// _rels/.rels: the first internal officeDocument relationship.
class RootRelationshipsHandler final : public XmlPartHandler {
public:
    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        // Once a match is found, later relationships are skipped, so the first internal
        // officeDocument relationship wins; external targets never count.
        if (found || name.ns != kRelationshipsNs || name.local != "Relationship"sv)
            return;
        const char* type = attributes.find({}, "Type"sv);
        const char* target = attributes.find({}, "Target"sv);
        const char* mode = attributes.find({}, "TargetMode"sv);
        if (!type || !target || (mode && std::string_view(mode) == "External"sv))
            return;
        const std::string_view t(type);
        if (t == kOfficeDocumentTransitional || t == kOfficeDocumentStrict) {
            found = true;
            this->target = QString::fromUtf8(target);
        }
    }
    void endElement() override { }
    void characters(const char*, int) override { }

    bool found = false;
    QString target;
};

// The relationships of one part (its .rels part): internal targets by id, with their types.
class PartRelationshipsHandler final : public XmlPartHandler {
public:
    struct Relationship {
        std::string type;
        QString target;
    };

    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        if (name.ns != kRelationshipsNs || name.local != "Relationship"sv)
            return;
        const char* id = attributes.find({}, "Id"sv);
        const char* type = attributes.find({}, "Type"sv);
        const char* target = attributes.find({}, "Target"sv);
        const char* mode = attributes.find({}, "TargetMode"sv);
        if (!id || !type || !target || (mode && std::string_view(mode) == "External"sv))
            return;
        // emplace keeps the first relationship of a duplicated id; std::less<> lets the altChunk
        // callback look ids up by string_view.
        relationships.emplace(id, Relationship { type, QString::fromUtf8(target) });
    }
    void endElement() override { }
    void characters(const char*, int) override { }

    std::map<std::string, Relationship, std::less<>> relationships;
};

bool parseSmallPart(const ZipPackage& package, std::int64_t index, const QString& name,
    XmlPartHandler& handler, DocumentText& failure)
{
    // The part is capped at kMaxSmallPart; `failure` is filled by whichever step fails.
    const auto stream = package.openEntry(index, name, PackageLimits::kMaxSmallPart, failure);
    return stream && parseXmlPart(*stream, handler, failure);
}

// The zip entry a relationship of `source` points to: relative to the source part's folder, or
// from the package root when it starts with "/".
QString resolvePartTarget(const QString& source, const QString& target, QString* error)
{
    // Example: source "word/document.xml" and target "../media/a.xml" give "word/../media/a.xml",
    // which resolvePackageTarget folds to "media/a.xml"; a source with no slash uses the target as
    // it stands.
    if (target.startsWith(QLatin1Char('/')))
        return resolvePackageTarget(target, error);
    const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
    return resolvePackageTarget(slash < 0 ? target : source.left(slash + 1) + target, error);
}

// Declared ahead because packages nest: readUncached calls readZipDocumentAt, and readPackageAt
// leads back to it through readMainPart.
DocumentText readZipDocumentAt(const ByteSource& source, int depth, std::shared_ptr<InflateBudget> budget);
DocumentText readPackageAt(const ZipPackage& package, int depth);

// Whether a styles part can hide text at all: most never say "vanish", and are then not parsed. The
// part is searched as it inflates, in UTF-8; a part in UTF-16 is always parsed.
bool saysVanish(const ZipPackage& package, std::int64_t index, const QString& name)
{
    DocumentText ignored;
    const auto stream = package.openEntry(index, name, PackageLimits::kMaxSmallPart, ignored);
    // A styles part that cannot be opened counts as hiding nothing.
    if (!stream)
        return false;
    constexpr std::string_view kWord = "vanish";
    // The last 5 bytes of each read are carried to the front of the buffer, so "van" + "ish" split
    // across two reads is still found.
    constexpr std::size_t kKeep = kWord.size() - 1; // a word cut between two reads is found
    char buffer[16384];
    std::size_t kept = 0;
    bool first = true;
    for (;;) {
        const std::int64_t got = stream->read(buffer + kept, sizeof buffer - kept);
        // End of data or a read error, with no match, means the styles hide nothing.
        if (got <= 0)
            return false;
        const std::string_view view(buffer, kept + static_cast<std::size_t>(got));
        // A byte order mark of UTF-16 on the first read means a byte search cannot work, so the
        // part is parsed anyway.
        if (first && view.size() >= 2
            && ((view[0] == '\xFF' && view[1] == '\xFE') || (view[0] == '\xFE' && view[1] == '\xFF')))
            return true;
        first = false;
        if (view.find(kWord) != std::string_view::npos)
            return true;
        kept = std::min(kKeep, view.size());
        std::memmove(buffer, view.data() + view.size() - kept, kept);
    }
}

// The styles that hide text, from a styles part. Broken styles cost only the hidden text they would
// have left out, as Word falls back to its defaults.
WordHiddenStyles readHiddenStyles(const ZipPackage& package, std::int64_t index, const QString& name)
{
    // The full parse runs only when the cheap byte search found the word.
    if (!saysVanish(package, index, name))
        return {};
    WordStylesHandler handler;
    DocumentText ignored;
    // A parse failure costs only the hidden styles; its error is discarded.
    if (!parseSmallPart(package, index, name, handler, ignored))
        return {};
    return handler.hiddenStyles();
}

// Reads the parts altChunks import, by their content types, into text with paragraph marks. One
// per package: a part imported more than once (from any depth) is read once, and the text of all
// imports together is held to the text limit, so that neither work nor memory can multiply.
class AltChunks {
public:
    AltChunks(const ZipPackage& package, const ContentTypesHandler& types)
        : m_package(package)
        , m_types(types)
    {
    }

    // `depth`: how many imports deep the importing part is.
    DocumentText read(const QString& name, int depth)
    {
        // A cached result, a failure included, is returned as stored, so a part imported from
        // several places is read once and counted once.
        if (const auto it = m_done.find(name); it != m_done.end())
            return it->second;
        DocumentText result = readUncached(name, depth);
        if (result.ok()) {
            // Sums the text of every distinct import; passing the limit turns this import into a
            // failure even though it read correctly.
            m_produced += static_cast<std::size_t>(result.text.size());
            if (m_produced > kMaxWordTextLength)
                result = importsTooLong();
        }
        if (!result.ok()) {
            // The part name is prefixed only once, so a failure that passes back out through
            // several nested imports does not repeat it.
            if (!result.detail.startsWith(name))
                result.detail = name + QStringLiteral(": ") + result.detail;
            // Only the first failure is kept for failure().
            if (m_failure.ok())
                m_failure = result;
        }
        m_done.emplace(name, result);
        return result;
    }

    // The first import that failed, reported as it is rather than as a fault of the importing part.
    const DocumentText& failure() const { return m_failure; }

    // The styles that hide text, of a styles part: read once however many imported parts name it.
    const WordHiddenStyles& hiddenStylesOf(std::int64_t index, const QString& name)
    {
        // Keyed by part name; `index` is used only on the first request. References into the
        // std::map stay valid as it grows.
        auto it = m_hiddenStyles.find(name);
        if (it == m_hiddenStyles.end())
            it = m_hiddenStyles.emplace(name, readHiddenStyles(m_package, index, name)).first;
        return it->second;
    }

private:
    DocumentText readUncached(const QString& name, int depth);
    DocumentText readTextPart(std::int64_t index, const QString& name);

    DocumentText importsTooLong() const
    {
        return DocumentText::error(ReadFailure::Damaged,
            QStringLiteral("text of the imported parts longer than %1 characters, the limit")
                .arg(kMaxWordTextLength));
    }

    // References: the package and the content types must outlive this object, as the locals in
    // readPackageAt do.
    const ZipPackage& m_package;
    const ContentTypesHandler& m_types;
    std::map<QString, DocumentText> m_done;
    std::map<QString, WordHiddenStyles> m_hiddenStyles;
    std::size_t m_produced = 0;
    DocumentText m_failure;
};

DocumentText readMainPart(
    const ZipPackage& package, AltChunks& chunks, std::int64_t index, const QString& name, int depth)
{
    DocumentText failure;
    // The document part's own relationships: its styles (for hidden text) and the parts altChunks import.
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    // Example: "word/document.xml" gives "word/_rels/document.xml.rels"; for a name with no slash,
    // slash is -1 and the result is "_rels/" + name + ".rels".
    const QString relsName
        = name.left(slash + 1) + QStringLiteral("_rels/") + name.mid(slash + 1) + QStringLiteral(".rels");
    PartRelationshipsHandler relationships;
    if (const std::int64_t rels = package.find(relsName); rels >= 0) {
        DocumentText ignored; // without them the text is still there; an altChunk then says what is missing
        // A partly read relationships part is cleared, so no half-read target is used.
        if (!parseSmallPart(package, rels, relsName, relationships, ignored))
            relationships.relationships.clear();
    }
    static const WordHiddenStyles kNoHiddenStyles;
    const WordHiddenStyles* hiddenStyles = &kNoHiddenStyles;
    // The map is ordered by id, so the styles relationship with the lowest id is the only one
    // used.
    for (const auto& [id, relationship] : relationships.relationships) {
        if (relationship.type != kStylesTransitional && relationship.type != kStylesStrict)
            continue;
        QString why;
        const QString stylesName = resolvePartTarget(name, relationship.target, &why);
        const std::int64_t styles = stylesName.isEmpty() ? -1 : package.find(stylesName);
        if (styles < 0)
            break; // Word opens a document whose styles are missing; so does this reader
        // Points into AltChunks' map, which outlives this call.
        hiddenStyles = &chunks.hiddenStylesOf(styles, stylesName);
        break;
    }

    const auto stream = package.openEntry(index, name, PackageLimits::kMaxMainPart, failure);
    if (!stream)
        return failure;
    WordprocessingTextHandler handler;
    handler.setHiddenStyles(hiddenStyles);
    // The callback captures the relationships and the name by reference; it runs only during
    // parseXmlPart below, while both are alive.
    handler.setAltChunkReader([&](std::string_view id) {
        const auto it = relationships.relationships.find(id);
        // The id must name an internal relationship of an altChunk type; any other id is a damaged
        // import.
        if (it == relationships.relationships.end()
            || (it->second.type != kAltChunkTransitional && it->second.type != kAltChunkStrict))
            return DocumentText::error(ReadFailure::Damaged,
                QStringLiteral("altChunk names relationship \"%1\", which is no imported part")
                    .arg(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()))));
        QString why;
        const QString chunkName = resolvePartTarget(name, it->second.target, &why);
        if (chunkName.isEmpty())
            return DocumentText::error(ReadFailure::Damaged, QStringLiteral("altChunk: ") + why);
        // Passes the importing part's depth; readUncached refuses once it reaches
        // kMaxAltChunkDepth.
        return chunks.read(chunkName, depth);
    });
    // Text is seldom more than half the markup's bytes (a third in plain documents of short runs): one
    // buffer, no growing copies. Room never written to costs no memory, and finish() gives back what is
    // left over; so a streamed part's size is taken from its header, up to the text's limit.
    handler.reserve(stream->claimedSize() / 2);
    if (!parseXmlPart(*stream, handler, failure))
        return chunks.failure().ok() ? failure : chunks.failure();
    return DocumentText::success(handler.finish());
}

DocumentText AltChunks::readUncached(const QString& name, int depth)
{
    // Example: the top main part (depth 0) imports at depth 0, which reads a main part at depth 1;
    // a main part at depth 4 has its imports refused, so four levels of import are read.
    if (depth >= kMaxAltChunkDepth)
        return DocumentText::error(ReadFailure::Damaged,
            QStringLiteral("documents imported through altChunk nested deeper than %1 levels")
                .arg(kMaxAltChunkDepth));
    const std::int64_t index = m_package.find(name);
    if (index < 0)
        return DocumentText::error(
            ReadFailure::Damaged, QStringLiteral("part imported through altChunk is missing"));
    const QString fullType = m_types.typeOf(name);
    // A Word main part inside the same package is read as a main part one level deeper and shares
    // this object's cache and limit.
    if (isWordMainType(fullType))
        return readMainPart(m_package, *this, index, name, depth + 1);

    // The media type without its parameters (charset=...).
    const QString type = fullType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    const auto is = [&](const char* media) { return type == QLatin1String(media); };
    enum class Reader { Html, WebArchive, Rtf, Text, Package, None };
    const Reader reader = is("text/html") || is("application/xhtml+xml") ? Reader::Html
        : is("message/rfc822") || is("multipart/related")                ? Reader::WebArchive
        : is("application/rtf") || is("text/rtf")                        ? Reader::Rtf
        : is("text/plain")                                               ? Reader::Text
        : is("application/vnd.openxmlformats-officedocument.wordprocessingml.document")
            || is("application/vnd.openxmlformats-officedocument.wordprocessingml.template")
            || is("application/vnd.ms-word.document.macroenabled.12")
            || is("application/vnd.ms-word.template.macroenabled.12")
        ? Reader::Package
        : Reader::None;
    // An unknown kind adds empty text and counts as a success.
    if (reader == Reader::None) // a kind Word cannot import either: nothing to add
        return DocumentText::success({});
    if (reader == Reader::Text)
        return readTextPart(index, name);

    DocumentText failure;
    // The other kinds are read whole into memory, capped at kMaxAltChunkPart.
    const auto stream = m_package.openEntry(index, name, PackageLimits::kMaxAltChunkPart, failure);
    QByteArray bytes;
    if (!stream)
        return failure;
    if (!stream->readAll(bytes))
        return stream->failure();
    const MemoryByteSource source(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    switch (reader) {
    case Reader::Html:
        return readHtmlDocument(source);
    case Reader::WebArchive:
        return readWebArchive(source);
    case Reader::Rtf:
        return readRtfDocument(source);
    case Reader::Text:
    case Reader::Package:
        // An imported Word package is opened from memory as a nested zip, one level deeper,
        // sharing the outer package's inflate budget.
        return readZipDocumentAt(source, depth + 1, m_package.budget());
    case Reader::None:
        break;
    }
    return DocumentText::success({});
}

// Plain text is decoded as it inflates, within what is left of the text limit: a large import is
// refused as soon as it passes that, never held whole as bytes and as text.
DocumentText AltChunks::readTextPart(std::int64_t index, const QString& name)
{
    DocumentText failure;
    std::unique_ptr<ZipEntryStream> stream
        = m_package.openEntry(index, name, PackageLimits::kMaxAltChunkPart, failure);
    if (!stream)
        return failure;
    // The size the entry claims is passed on to the plain-text reader.
    const auto claimed = static_cast<std::size_t>(stream->claimedSize());
    bool opened = false; // the first reading uses the stream opened here
    // The first call hands over the stream already opened; each later call opens the entry again,
    // replacing `stream`. The returned reader holds a raw pointer that stays valid until the next
    // call replaces the stream.
    const auto open = [&]() -> PieceReader {
        if (opened)
            stream = m_package.openEntry(index, name, PackageLimits::kMaxAltChunkPart, failure);
        opened = true;
        if (!stream)
            return {};
        return [part = stream.get()](
                   char* buffer, std::size_t capacity) { return part->read(buffer, capacity); };
    };
    const PlainTextPieces read
        = readPlainTextPieces(open, kMaxWordTextLength - std::min(m_produced, kMaxWordTextLength), claimed);
    if (read.overLimit)
        return importsTooLong();
    // A failure of the stream itself is reported first, then a failure to reopen it, and otherwise
    // the reader's own result.
    if (!read.text.ok() && stream && !stream->failure().ok())
        return stream->failure();
    if (!read.text.ok() && !failure.ok())
        return failure;
    return read.text;
}

} // namespace

bool isWordMainType(const QString& type)
{
    static const QStringList kTypes = {
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"),
        QStringLiteral("application/vnd.ms-word.document.macroEnabled.main+xml"),
        QStringLiteral("application/vnd.ms-word.template.macroEnabledTemplate.main+xml"),
    };
    // Trimmed and case-insensitive, but a type that carries parameters does not match.
    return kTypes.contains(type.trimmed(), Qt::CaseInsensitive);
}

QString resolvePackageTarget(const QString& target, QString* error)
{
    // Any fragment after '#' is dropped first.
    QString reference = target.trimmed();
    const qsizetype cut = reference.indexOf(QLatin1Char('#'));
    if (cut >= 0)
        reference.truncate(cut);
    const qsizetype colon = reference.indexOf(QLatin1Char(':'));
    const qsizetype firstSlash = reference.indexOf(QLatin1Char('/'));
    if (reference.startsWith(QLatin1String("//")) || (colon >= 0 && (firstSlash < 0 || colon < firstSlash))
        || reference.contains(QLatin1Char('\\'))) {
        *error = QStringLiteral("\"%1\" is not a part name inside the package").arg(target);
        return {};
    }
    QStringList segments;
    for (const QString& raw : reference.split(QLatin1Char('/'))) {
        // Each segment is percent-decoded after the split; empty and "." segments are dropped, so
        // leading and doubled slashes do nothing.
        const QString segment = QUrl::fromPercentEncoding(raw.toUtf8());
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            // A ".." with nothing left to remove points above the root, which is refused.
            if (segments.isEmpty()) {
                *error = QStringLiteral("\"%1\" points outside the package").arg(target);
                return {};
            }
            segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    // Example: "/word/../media/./a.xml" gives "media/a.xml", while "/" or "./" leaves no segments
    // and names no part.
    if (segments.isEmpty()) {
        *error = QStringLiteral("\"%1\" names no part").arg(target);
        return {};
    }
    return segments.join(QLatin1Char('/'));
}

DocumentText readOoxmlPackage(const ZipPackage& package)
{
    // The top-level package starts at depth 0.
    return readPackageAt(package, 0);
}

namespace {

DocumentText readZipDocumentAt(const ByteSource& source, int depth, std::shared_ptr<InflateBudget> budget)
{
    DocumentText failure;
    // A nested zip shares the outer inflate budget, so nesting cannot multiply the total inflate
    // work.
    const auto package = ZipPackage::open(source, failure, std::move(budget));
    if (!package)
        return failure;
    return readPackageAt(*package, depth);
}

DocumentText readPackageAt(const ZipPackage& package, int depth)
{
    DocumentText failure;
    const std::int64_t contentTypes = package.find(kContentTypesPart);
    const std::int64_t rootRelationships = package.find(kRootRelationshipsPart);
    if (contentTypes < 0) {
        // Without content types, a package that still has _rels/.rels or word/document.xml is a
        // damaged Word package; any other zip is just an unsupported format.
        if (rootRelationships >= 0 || package.find(QStringLiteral("word/document.xml")) >= 0)
            return DocumentText::error(
                ReadFailure::Damaged, QStringLiteral("package has no [Content_Types].xml"));
        return DocumentText::error(
            ReadFailure::UnsupportedFormat, QStringLiteral("zip archive without a Word document part"));
    }
    if (rootRelationships < 0)
        return DocumentText::error(ReadFailure::Damaged, QStringLiteral("package has no _rels/.rels"));

    RootRelationshipsHandler relationships;
    if (!parseSmallPart(package, rootRelationships, kRootRelationshipsPart, relationships, failure))
        return failure;
    if (!relationships.found)
        return DocumentText::error(
            ReadFailure::Damaged, QStringLiteral("_rels/.rels names no main document part"));
    QString why;
    // The root target is resolved from the package root.
    const QString mainName = resolvePackageTarget(relationships.target, &why);
    if (mainName.isEmpty())
        return DocumentText::error(
            ReadFailure::Damaged, QStringLiteral("_rels/.rels: main document part ") + why);

    const std::int64_t main = package.find(mainName);
    if (main < 0)
        return DocumentText::error(
            ReadFailure::Damaged, QStringLiteral("main document part \"%1\" is missing").arg(mainName));
    // The content types are parsed only once the main part is known to exist, then used both for
    // its type and for the types of imports.
    ContentTypesHandler types;
    if (!parseSmallPart(package, contentTypes, kContentTypesPart, types, failure))
        return failure;
    const QString type = types.typeOf(mainName);
    // A package whose main part is not a Word type is described as what it appears to be and
    // refused as unsupported.
    if (!isWordMainType(type))
        return DocumentText::error(ReadFailure::UnsupportedFormat, describeOtherPackage(type));

    // One AltChunks serves every import, at any depth, in this package.
    AltChunks chunks(package, types);
    return readMainPart(package, chunks, main, mainName, depth);
}

} // namespace

} // namespace lexomira::documents
