/*
 * Reads the text of OpenDocument and OpenOffice.org 1.x text documents, whether zipped or flat
 * XML. For a package, readOpenDocumentPackage reads the mimetype entry and checks the manifest for
 * encryption. It rejects types that are not text, then parses content.xml with
 * OpenDocumentTextHandler. readFlatOpenDocument parses one XML source with the same handler and
 * accepts it only when the reported body kind is "text".
 */
#include "documents/odf/OpenDocumentReader.h"

#include "documents/container/PackageLimits.h"
#include "documents/container/ZipPackage.h"
#include "documents/odf/OpenDocumentText.h"
#include "documents/xml/XmlPart.h"

#include <QByteArray>

namespace lexomira::documents {

namespace {

// The manifest is read only up to this size.
constexpr std::uint64_t kMaxManifest = 16 * 1024 * 1024;
const QString kContentPart = QStringLiteral("content.xml");

// The mimetypes of OpenDocument and OpenOffice.org 1.x text documents (plain, template, master).
bool isTextMimetype(const QByteArray& mimetype)
{
    static const char* const kTypes[] = {
        "application/vnd.oasis.opendocument.text",
        "application/vnd.oasis.opendocument.text-template",
        "application/vnd.oasis.opendocument.text-master",
        "application/vnd.oasis.opendocument.text-master-template",
        "application/vnd.sun.xml.writer",
        "application/vnd.sun.xml.writer.template",
        "application/vnd.sun.xml.writer.global",
    };
    for (const char* type : kTypes)
        if (mimetype == type)
            return true;
    return false;
}

// "OpenDocument spreadsheet" for application/vnd.oasis.opendocument.spreadsheet(-template).
QString describeMimetype(const QByteArray& mimetype)
{
    const QByteArray prefix = "application/vnd.oasis.opendocument.";
    // "application/vnd.oasis.opendocument.spreadsheet-template" leaves "spreadsheet-template",
    // then "spreadsheet", giving "OpenDocument spreadsheet".
    const QString kind = QString::fromUtf8(mimetype.mid(prefix.size())).section(QLatin1Char('-'), 0, 0);
    return QStringLiteral("OpenDocument ") + kind.section(QLatin1Char('.'), 0, 0);
}

DocumentText textOf(OpenDocumentTextHandler& handler)
{
    return DocumentText::success(handler.finish());
}

} // namespace

DocumentText readOpenDocumentPackage(const ZipPackage& package, std::int64_t mimetypeIndex)
{
    DocumentText failure;
    QByteArray mimetype;
    // The mimetype entry is read up to 1024 bytes; on failure, openEntry or readAll has filled
    // failure.
    const auto stream = package.openEntry(mimetypeIndex, QStringLiteral("mimetype"), 1024, failure);
    if (!stream || !stream->readAll(mimetype))
        return failure;
    // Trimmed so that a trailing newline does not spoil the comparisons.
    mimetype = mimetype.trimmed();
    const bool openDocument = mimetype.startsWith("application/vnd.oasis.opendocument.");
    if (!openDocument && !isTextMimetype(mimetype))
        return DocumentText::error(ReadFailure::UnsupportedFormat,
            QStringLiteral("zip archive without a Word document part (mimetype \"%1\")")
                .arg(QString::fromUtf8(mimetype.left(100))));
    const QString what = openDocument ? describeMimetype(mimetype) : QStringLiteral("OpenOffice.org text");

    const std::int64_t manifest = package.find(QStringLiteral("META-INF/manifest.xml"));
    // Manifest errors go into an unused result and do not stop the read. This check comes before
    // the type check, so an encrypted spreadsheet is reported as encrypted.
    if (manifest >= 0) {
        QByteArray bytes;
        DocumentText ignored;
        const auto manifestStream
            = package.openEntry(manifest, QStringLiteral("META-INF/manifest.xml"), kMaxManifest, ignored);
        if (manifestStream && manifestStream->readAll(bytes) && bytes.contains(":encryption-data"))
            return DocumentText::error(ReadFailure::PasswordProtected, QStringLiteral("encrypted ") + what);
    }
    // OASIS documents that are not text are rejected only here, after the encryption check.
    if (!isTextMimetype(mimetype))
        return DocumentText::error(
            ReadFailure::UnsupportedFormat, what + QStringLiteral(", not a Word document"));

    const std::int64_t content = package.find(kContentPart);
    if (content < 0)
        return DocumentText::error(ReadFailure::Damaged, what + QStringLiteral(" without content.xml"));
    // content.xml is opened under the package limit for a main part.
    const auto contentStream = package.openEntry(content, kContentPart, PackageLimits::kMaxMainPart, failure);
    if (!contentStream)
        return failure;
    OpenDocumentTextHandler handler;
    if (!parseXmlPart(*contentStream, handler, failure))
        return failure;
    return textOf(handler);
}

DocumentText readFlatOpenDocument(const ByteSource& source)
{
    OpenDocumentTextHandler handler;
    DocumentText failure;
    if (!parseXmlSource(xmlSourceOf(source, QStringLiteral("flat OpenDocument file")), handler, failure))
        return failure;
    const std::string& kind = handler.bodyKind();
    // An empty kind means the handler found no body.
    if (kind.empty())
        return DocumentText::error(
            ReadFailure::Damaged, QStringLiteral("flat OpenDocument file without a body"));
    if (kind != "text")
        return DocumentText::error(ReadFailure::UnsupportedFormat,
            QStringLiteral("flat OpenDocument %1, not a Word document").arg(QString::fromStdString(kind)));
    return textOf(handler);
}

} // namespace lexomira::documents
