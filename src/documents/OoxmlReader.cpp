/*
 * Extracts the text of a WordprocessingML zip package, or names what else the zip holds.
 * readZipDocument opens the package once and follows a fixed order: it looks for
 * [Content_Types].xml (falling back to an OpenDocument mimetype), parses _rels/.rels for the main
 * part's target, and resolves that target to an entry name with resolvePackageTarget. It then asks
 * the content types whether that part is Word's, and only then streams the main part through
 * WordprocessingTextHandler. The two small parts are parsed by handlers whose startElement
 * callbacks only collect what the later steps need.
 */
#include "documents/OoxmlReader.h"

#include "documents/OpenDocumentReader.h"
#include "documents/WordprocessingText.h"
#include "documents/XmlPart.h"
#include "documents/ZipPackage.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace lexomira::documents {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kContentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types"sv;
constexpr std::string_view kRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships"sv;
constexpr std::string_view kOfficeDocumentTransitional =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"sv;
constexpr std::string_view kOfficeDocumentStrict =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument"sv;

const QString kContentTypesPart = QStringLiteral("[Content_Types].xml");
const QString kRootRelationshipsPart = QStringLiteral("_rels/.rels");

// Builds the failure message for a main part that is not Word's. Matching is by lowercase
// substring, so both the OOXML name (spreadsheetml) and the legacy name (ms-excel) give Excel. An
// empty type, which typeOf returns when no rule matches, gets its own message.
QString describeOtherPackage(const QString& type)
{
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
    // Only elements in the content-types namespace that carry a ContentType count. Rules are kept
    // in document order with duplicates, so the first match found by typeOf wins.
    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        if (name.ns != kContentTypesNs)
            return;
        const char* type = attributes.find({}, "ContentType"sv);
        if (!type)
            return;
        if (name.local == "Default"sv) {
            if (const char* extension = attributes.find({}, "Extension"sv))
                defaults.push_back({QString::fromUtf8(extension), QString::fromUtf8(type)});
        } else if (name.local == "Override"sv) {
            // Override part names are percent-encoded and start with a slash; they are decoded
            // here so typeOf can compare them with zip entry names.
            if (const char* part = attributes.find({}, "PartName"sv))
                overrides.push_back({QUrl::fromPercentEncoding(part), QString::fromUtf8(type)});
        }
    }
    void endElement() override {}
    void characters(const char*, int) override {}

    // An Override for the exact part wins over any Default, and names compare case-insensitively.
    // For "word/document.xml" the override sought is "/word/document.xml"; failing that, the
    // Default for extension "xml" applies.
    QString typeOf(const QString& entryName) const
    {
        const QString partName = QLatin1Char('/') + entryName;
        for (const auto& [name, type] : overrides)
            if (name.compare(partName, Qt::CaseInsensitive) == 0)
                return type;
        const qsizetype slash = entryName.lastIndexOf(QLatin1Char('/'));
        const qsizetype dot = entryName.lastIndexOf(QLatin1Char('.'));
        // No dot, or a dot before the last slash (as in "word.d/part"), means no extension, so no
        // Default applies and the type is empty.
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
    // Once found is set, later relationships are ignored, so the first internal officeDocument
    // relationship decides. External targets are skipped. Both the transitional and the strict
    // relationship types are accepted.
    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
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
    void endElement() override {}
    void characters(const char*, int) override {}

    bool found = false;
    QString target;
};

// Opens a part capped at OoxmlLimits::kMaxSmallPart and parses it into handler; on false, failure
// holds the reason from whichever step failed.
bool parseSmallPart(const ZipPackage& package, std::int64_t index, const QString& name, XmlPartHandler& handler,
                    DocumentText& failure)
{
    const auto stream = package.openEntry(index, name, OoxmlLimits::kMaxSmallPart, failure);
    return stream && parseXmlPart(*stream, handler, failure);
}

// Streams the main part, capped at OoxmlLimits::kMaxMainPart, through WordprocessingTextHandler.
// The resulting UTF-16 units are reinterpreted as QChar to build the QString.
DocumentText readMainPart(const ZipPackage& package, std::int64_t index, const QString& name)
{
    DocumentText failure;
    const auto stream = package.openEntry(index, name, OoxmlLimits::kMaxMainPart, failure);
    if (!stream)
        return failure;
    WordprocessingTextHandler handler;
    // Text is seldom more than a quarter of the markup's bytes: one buffer, no growing copies.
    handler.reserve(stream->knownSize() / 4);
    if (!parseXmlPart(*stream, handler, failure))
        return failure;
    const std::u16string text = handler.finish();
    return DocumentText::success(QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())));
}

}  // namespace

// Accepts the document and template main types, each in plain and macro-enabled form, ignoring
// surrounding white space and case.
bool isWordMainType(const QString& type)
{
    static const QStringList kTypes = {
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml"),
        QStringLiteral("application/vnd.ms-word.document.macroEnabled.main+xml"),
        QStringLiteral("application/vnd.ms-word.template.macroEnabledTemplate.main+xml"),
    };
    return kTypes.contains(type.trimmed(), Qt::CaseInsensitive);
}

// Turns a relationship target into an entry name relative to the package root, or returns empty
// and sets *error, which must not be null. For example, "/word/../word/document.xml#x" loses its
// fragment and splits into "", "word", "..", "word", "document.xml". Empty and "." segments are
// dropped, ".." pops one segment, and "word/document.xml" remains.
QString resolvePackageTarget(const QString& target, QString* error)
{
    QString reference = target.trimmed();
    const qsizetype cut = reference.indexOf(QLatin1Char('#'));
    if (cut >= 0)
        reference.truncate(cut);
    const qsizetype colon = reference.indexOf(QLatin1Char(':'));
    const qsizetype firstSlash = reference.indexOf(QLatin1Char('/'));
    // A network path, a backslash, or a colon before the first slash (a scheme or drive such as
    // "C:") is refused; a colon after a slash, as in "word/a:b.xml", is allowed.
    if (reference.startsWith(QLatin1String("//")) || (colon >= 0 && (firstSlash < 0 || colon < firstSlash))
        || reference.contains(QLatin1Char('\\'))) {
        *error = QStringLiteral("\"%1\" is not a part name inside the package").arg(target);
        return {};
    }
    QStringList segments;
    for (const QString& raw : reference.split(QLatin1Char('/'))) {
        const QString segment = QUrl::fromPercentEncoding(raw.toUtf8());
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            // A ".." with nothing left to pop, as in "../document.xml", would climb above the
            // package root.
            if (segments.isEmpty()) {
                *error = QStringLiteral("\"%1\" points outside the package").arg(target);
                return {};
            }
            segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    if (segments.isEmpty()) {
        *error = QStringLiteral("\"%1\" names no part").arg(target);
        return {};
    }
    return segments.join(QLatin1Char('/'));
}

DocumentText readZipDocument(const ByteSource& source)
{
    DocumentText failure;
    const auto package = ZipPackage::open(source, failure);
    if (!package)
        return failure;

    const std::int64_t contentTypes = package->find(kContentTypesPart);
    const std::int64_t rootRelationships = package->find(kRootRelationshipsPart);
    // Without [Content_Types].xml, a mimetype entry sends the zip to the OpenDocument reader. A
    // _rels/.rels or word/document.xml marks an OOXML package missing a required part, reported as
    // damaged rather than as another format.
    if (contentTypes < 0) {
        const std::int64_t mimetype = package->find(QStringLiteral("mimetype"));
        if (mimetype >= 0)
            return readOpenDocumentPackage(*package, mimetype);
        if (rootRelationships >= 0 || package->find(QStringLiteral("word/document.xml")) >= 0)
            return DocumentText::error(ReadFailure::Damaged, QStringLiteral("package has no [Content_Types].xml"));
        return DocumentText::error(ReadFailure::UnsupportedFormat,
                                   QStringLiteral("zip archive without a Word document part"));
    }
    if (rootRelationships < 0)
        return DocumentText::error(ReadFailure::Damaged, QStringLiteral("package has no _rels/.rels"));

    // The main part is located before the content types are parsed, so a package without a usable
    // main part is reported damaged first.
    RootRelationshipsHandler relationships;
    if (!parseSmallPart(*package, rootRelationships, kRootRelationshipsPart, relationships, failure))
        return failure;
    if (!relationships.found)
        return DocumentText::error(ReadFailure::Damaged,
                                   QStringLiteral("_rels/.rels names no main document part"));
    QString why;
    const QString mainName = resolvePackageTarget(relationships.target, &why);
    if (mainName.isEmpty())
        return DocumentText::error(ReadFailure::Damaged, QStringLiteral("_rels/.rels: main document part ") + why);

    const std::int64_t main = package->find(mainName);
    if (main < 0)
        return DocumentText::error(ReadFailure::Damaged,
                                   QStringLiteral("main document part \"%1\" is missing").arg(mainName));
    ContentTypesHandler types;
    if (!parseSmallPart(*package, contentTypes, kContentTypesPart, types, failure))
        return failure;
    const QString type = types.typeOf(mainName);
    if (!isWordMainType(type))
        return DocumentText::error(ReadFailure::UnsupportedFormat, describeOtherPackage(type));

    return readMainPart(*package, main, mainName);
}

}  // namespace lexomira::documents
