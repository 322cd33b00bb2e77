/*
 * Recognises an OpenDocument zip by its mimetype entry, names its kind, and reports it as
 * encrypted when the manifest says so. Every path returns a failure, since no OpenDocument content
 * is read yet, and the flat single-XML form is refused too.
 */
#include "documents/OpenDocumentReader.h"

#include "documents/ZipPackage.h"

#include <QByteArray>

namespace lexomira::documents {

namespace {

constexpr std::uint64_t kMaxManifest = 16 * 1024 * 1024;

}  // namespace

DocumentText readOpenDocumentPackage(const ZipPackage& package, std::int64_t mimetypeIndex)
{
    DocumentText failure;
    QByteArray mimetype;
    const auto stream = package.openEntry(mimetypeIndex, QStringLiteral("mimetype"), 1024, failure);
    if (!stream || !stream->readAll(mimetype))
        return failure;
    const QByteArray prefix = "application/vnd.oasis.opendocument.";
    if (!mimetype.startsWith(prefix))
        return DocumentText::error(ReadFailure::UnsupportedFormat,
                                   QStringLiteral("zip archive without a Word document part (mimetype \"%1\")")
                                       .arg(QString::fromUtf8(mimetype.left(100))));
    // The kind is the text after the common prefix, cut at the first '-' and then at the first
    // '.': "application/vnd.oasis.opendocument.text-template" gives "OpenDocument text".
    const QString kind = QString::fromUtf8(mimetype.mid(prefix.size())).section(QLatin1Char('-'), 0, 0);
    const QString what = QStringLiteral("OpenDocument ") + kind.section(QLatin1Char('.'), 0, 0);

    const std::int64_t manifest = package.find(QStringLiteral("META-INF/manifest.xml"));
    if (manifest >= 0) {
        QByteArray bytes;
        // A manifest that cannot be opened or read is not an error here; the file is then reported
        // as not supported rather than encrypted.
        DocumentText ignored;
        const auto manifestStream =
            package.openEntry(manifest, QStringLiteral("META-INF/manifest.xml"), kMaxManifest, ignored);
        if (manifestStream && manifestStream->readAll(bytes) && bytes.contains(":encryption-data"))
            return DocumentText::error(ReadFailure::PasswordProtected, QStringLiteral("encrypted ") + what);
    }
    return DocumentText::error(ReadFailure::UnsupportedFormat, what + QStringLiteral(" is not supported yet"));
}

DocumentText readFlatOpenDocument(const ByteSource&)
{
    return DocumentText::error(ReadFailure::UnsupportedFormat,
                               QStringLiteral("flat OpenDocument file is not supported yet"));
}

}  // namespace lexomira::documents
