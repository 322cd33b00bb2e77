/*
 * Offers a whole file, copied into memory, to up to three librevenge import libraries in a fixed
 * order: libwpd, then libwps, then libmwaw. It returns the outcome from the first library that
 * recognises the format. Each reader first asks its library how confident it is. No confidence
 * passes the file on to the next library, a non-text kind is refused by name, and anything below
 * excellent is reported as encrypted. Only then is the file parsed into a RevengeTextCollector.
 * guarded turns exceptions into Damaged results, and a global mutex lets one document at a time
 * into the libraries.
 */
#include "documents/foreign/RevengeReader.h"

#include "documents/container/ByteSource.h"
#include "documents/foreign/RevengeText.h"

#include <libmwaw/libmwaw.hxx>
#include <librevenge-stream/librevenge-stream.h>
#include <libwpd/libwpd.h>
#include <libwps/libwps.h>

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace lexomira::documents {

namespace {

// The libraries keep state of their own between calls (encoding converters, caches), and files of
// these formats are rare: one document at a time.
std::mutex g_oneAtATime;

// Used when a library recognises a format that is not word processing. `what` names that kind,
// giving for example "Works spreadsheet, not a Word document".
DocumentText notWord(const QString& what)
{
    return DocumentText::error(
        ReadFailure::UnsupportedFormat, what + QStringLiteral(", not a Word document"));
}

DocumentText encrypted(const QString& what)
{
    return DocumentText::error(
        ReadFailure::PasswordProtected, what + QStringLiteral(" encrypted with a password"));
}

DocumentText damaged(const QString& what)
{
    return DocumentText::error(
        ReadFailure::Damaged, what + QStringLiteral(": damaged or truncated, its text cannot be read"));
}

// The length check comes first, so text cut at the limit is reported as too long even if the parse
// also failed. Only a complete parse within the limit gives success.
DocumentText finish(RevengeTextCollector& collector, bool parsed, const QString& what)
{
    if (collector.tooLong())
        return DocumentText::error(ReadFailure::Damaged,
            what + QStringLiteral(": text longer than %1 characters, the limit").arg(kMaxWordTextLength));
    if (!parsed)
        return damaged(what);
    return DocumentText::success(collector.finish());
}

// Runs one library call; an exception escaping a library is damage in the file.
template <typename Call> std::optional<DocumentText> guarded(const QString& what, Call&& call)
{
    // A std::nullopt returned by the call passes through unchanged and means the library did not
    // recognise the file. bad_alloc is caught ahead of the catch-all so that it is reported as
    // running out of memory rather than as damage.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return DocumentText::error(ReadFailure::Damaged, what + QStringLiteral(": out of memory"));
    } catch (...) {
        return damaged(what);
    }
}

std::optional<DocumentText> readWordPerfect(librevenge::RVNGInputStream& input)
{
    const QString what = QStringLiteral("WordPerfect document");
    return guarded(what, [&]() -> std::optional<DocumentText> {
        // The stream is shared by all three libraries, so each reader rewinds before detection and
        // again before parsing; otherwise a library would start wherever the previous step left
        // off.
        input.seek(0, librevenge::RVNG_SEEK_SET);
        const libwpd::WPDConfidence confidence = libwpd::WPDocument::isFileFormatSupported(&input);
        if (confidence == libwpd::WPD_CONFIDENCE_NONE)
            return std::nullopt;
        // A file the library recognises but is not fully sure of is reported as
        // password-protected, without attempting a parse.
        if (confidence != libwpd::WPD_CONFIDENCE_EXCELLENT)
            return encrypted(what);
        input.seek(0, librevenge::RVNG_SEEK_SET);
        RevengeTextCollector collector;
        // No password is given, so an encrypted file ends with one of the two encryption results
        // checked next.
        const libwpd::WPDResult result = libwpd::WPDocument::parse(&input, &collector, nullptr);
        if (result == libwpd::WPD_UNSUPPORTED_ENCRYPTION_ERROR
            || result == libwpd::WPD_PASSWORD_MISSMATCH_ERROR)
            return encrypted(what);
        return finish(collector, result == libwpd::WPD_OK, what);
    });
}

// The creator is checked first, so programs other than Works get their own name. Only creators not
// listed fall back to the kind; for example WPS_MSWORKS with WPS_SPREADSHEET gives "Works
// spreadsheet".
QString worksFormatName(libwps::WPSKind kind, libwps::WPSCreator creator)
{
    switch (creator) {
    case libwps::WPS_MSWRITE:
        return QStringLiteral("Windows Write document");
    case libwps::WPS_DOSWORD:
        return QStringLiteral("Word for DOS document");
    case libwps::WPS_XYWRITE:
        return QStringLiteral("XyWrite document");
    case libwps::WPS_POCKETWORD:
        return QStringLiteral("Pocket Word document");
    case libwps::WPS_LOTUS:
        return QStringLiteral("Lotus 1-2-3 spreadsheet");
    case libwps::WPS_QUATTRO_PRO:
        return QStringLiteral("Quattro Pro spreadsheet");
    case libwps::WPS_SYMPHONY:
        return QStringLiteral("Lotus Symphony spreadsheet");
    case libwps::WPS_MULTIPLAN:
        return QStringLiteral("Multiplan spreadsheet");
    default:
        break;
    }
    switch (kind) {
    case libwps::WPS_SPREADSHEET:
        return QStringLiteral("Works spreadsheet");
    case libwps::WPS_DATABASE:
        return QStringLiteral("Works database");
    default:
        return QStringLiteral("Works document");
    }
}

std::optional<DocumentText> readWorks(librevenge::RVNGInputStream& input)
{
    return guarded(QStringLiteral("Works document"), [&]() -> std::optional<DocumentText> {
        input.seek(0, librevenge::RVNG_SEEK_SET);
        // These starting values are overwritten by the detection call below.
        libwps::WPSKind kind = libwps::WPS_TEXT;
        libwps::WPSCreator creator = libwps::WPS_MSWORKS;
        bool needsEncoding = false;
        const libwps::WPSConfidence confidence
            = libwps::WPSDocument::isFileFormatSupported(&input, kind, creator, needsEncoding);
        if (confidence == libwps::WPS_CONFIDENCE_NONE)
            return std::nullopt;
        // The name comes from what detection found, so the messages below name the real format
        // rather than the signature's guess.
        const QString what = worksFormatName(kind, creator);
        // A spreadsheet or database is refused before confidence is checked, so it is never
        // reported as encrypted.
        if (kind != libwps::WPS_TEXT)
            return notWord(what);
        if (confidence != libwps::WPS_CONFIDENCE_EXCELLENT)
            return encrypted(what);
        input.seek(0, librevenge::RVNG_SEEK_SET);
        RevengeTextCollector collector;
        // DOS files name no character set: the library's default (code page 850) is the usual one.
        const libwps::WPSResult result = libwps::WPSDocument::parse(&input, &collector, "", "");
        if (result == libwps::WPS_ENCRYPTION_ERROR)
            return encrypted(what);
        return finish(collector, result == libwps::WPS_OK, what);
    });
}

// Returns empty for text and for unknown kinds; readMacintosh treats empty as a word-processing
// document and goes on to parse it.
QString macintoshKindName(MWAWDocument::Kind kind)
{
    switch (kind) {
    case MWAWDocument::MWAW_K_DRAW:
        return QStringLiteral("Macintosh drawing");
    case MWAWDocument::MWAW_K_PAINT:
        return QStringLiteral("Macintosh picture");
    case MWAWDocument::MWAW_K_PRESENTATION:
        return QStringLiteral("presentation");
    case MWAWDocument::MWAW_K_SPREADSHEET:
        return QStringLiteral("Macintosh spreadsheet");
    case MWAWDocument::MWAW_K_DATABASE:
        return QStringLiteral("Macintosh database");
    default:
        return {};
    }
}

std::optional<DocumentText> readMacintosh(librevenge::RVNGInputStream& input, const QString& what)
{
    return guarded(what, [&]() -> std::optional<DocumentText> {
        input.seek(0, librevenge::RVNG_SEEK_SET);
        MWAWDocument::Type type = MWAWDocument::MWAW_T_UNKNOWN;
        MWAWDocument::Kind kind = MWAWDocument::MWAW_K_UNKNOWN;
        const MWAWDocument::Confidence confidence = MWAWDocument::isFileFormatSupported(&input, type, kind);
        if (confidence == MWAWDocument::MWAW_C_NONE)
            return std::nullopt;
        if (const QString other = macintoshKindName(kind); !other.isEmpty())
            return notWord(other);
        if (confidence != MWAWDocument::MWAW_C_EXCELLENT)
            return encrypted(what);
        input.seek(0, librevenge::RVNG_SEEK_SET);
        RevengeTextCollector collector;
        const MWAWDocument::Result result = MWAWDocument::parse(&input, &collector, nullptr);
        if (result == MWAWDocument::MWAW_R_PASSWORD_MISSMATCH_ERROR)
            return encrypted(what);
        return finish(collector, result == MWAWDocument::MWAW_R_OK, what);
    });
}

} // namespace

DocumentText readRevengeDocument(const ByteSource& source, const QString& what, unsigned libraries)
{
    // The size is checked before anything is allocated. The limit is 64 MiB, or 67108864 bytes.
    if (source.size() > RevengeLimits::kMaxFileSize)
        return DocumentText::error(ReadFailure::Damaged,
            what + QStringLiteral(" larger than %1 bytes, the limit").arg(RevengeLimits::kMaxFileSize));
    std::unique_ptr<librevenge::RVNGStringStream> input;
    {
        // The QByteArray lives in its own block and is freed once the stream holds its copy, so
        // two copies exist only briefly.
        QByteArray bytes(static_cast<qsizetype>(source.size()), Qt::Uninitialized);
        if (!source.readAt(0, bytes.data(), static_cast<std::size_t>(bytes.size())))
            return DocumentText::error(ReadFailure::Unreadable, QStringLiteral("read error"));
        // The stream keeps a copy of its own.
        input = std::make_unique<librevenge::RVNGStringStream>(
            reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned>(bytes.size()));
    }

    // The lock is taken only after the file has been copied, so reading the source does not wait
    // on another document's parse.
    const std::lock_guard<std::mutex> lock(g_oneAtATime);
    std::optional<DocumentText> result;
    // A reader returns std::nullopt only when its library does not recognise the file; any result,
    // even an error, ends the chain. Example: libraries = 6 (Works and Macintosh) skips libwpd,
    // and libmwaw is tried only if libwps finds nothing.
    if (libraries & kWordPerfectLibrary)
        result = readWordPerfect(*input);
    if (!result && (libraries & kWorksLibrary))
        result = readWorks(*input);
    if (!result && (libraries & kMacintoshLibrary))
        result = readMacintosh(*input, what);
    if (result)
        return std::move(*result);
    // No library recognised the file; unknownFormat, unlike Damaged, leaves the caller free to try
    // another reader.
    return DocumentText::unknownFormat(what + QStringLiteral(", not a Word document"));
}

} // namespace lexomira::documents
