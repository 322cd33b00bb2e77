/*
 * Opens a path once with open and fstat, refuses anything but a regular file, and hands the
 * descriptor as a FileByteSource to readDocumentFromSource, which picks the format by content. The
 * path goes to the converter only when one was given and that result is marked
 * unknownToBuiltInReaders, and the converter's result then replaces it. The factories differ only
 * in whether such a converter exists.
 */
#include "documents/DefaultDocumentReader.h"

#include "documents/FormatDetection.h"
#include "documents/container/ByteSource.h"
#include "documents/foreign/ExternalConverter.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lexomira {

namespace {

// Opens the file itself (never following a name twice) and reads it by content.
class DefaultDocumentReader final : public DocumentReader {
public:
    explicit DefaultDocumentReader(std::unique_ptr<documents::ExternalConverter> converter = nullptr)
        : m_converter(std::move(converter))
    {
    }

    DocumentText read(const QString& path) const override
    {
        DocumentText result = readBuiltIn(path);
        // Every other outcome, failures included, is returned as the built-in readers gave it.
        if (m_converter && result.unknownToBuiltInReaders)
            return m_converter->convert(path);
        return result;
    }

private:
    DocumentText readBuiltIn(const QString& path) const
    {
        if (path.isEmpty())
            return DocumentText::error(ReadFailure::NotFound);
        const QByteArray native = QFile::encodeName(path);
        // Non-blocking, so that a named pipe cannot stall the open.
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            const int error = errno;
            // ENOTDIR means some folder in the path is a file, so the path names no file either.
            if (error == ENOENT || error == ENOTDIR)
                return DocumentText::error(ReadFailure::NotFound);
            return DocumentText::error(ReadFailure::Unreadable, QString::fromLocal8Bit(std::strerror(error)));
        }
        struct stat info { };
        if (::fstat(fd, &info) != 0) {
            // errno is saved before close, which may overwrite it.
            const int error = errno;
            ::close(fd);
            return DocumentText::error(ReadFailure::Unreadable, QString::fromLocal8Bit(std::strerror(error)));
        }
        // Named pipes, devices and folders are refused here, after the non-blocking open.
        if (!S_ISREG(info.st_mode)) {
            ::close(fd);
            return DocumentText::error(ReadFailure::Unreadable,
                S_ISDIR(info.st_mode) ? QStringLiteral("is a folder") : QStringLiteral("not a regular file"));
        }
        // From here the source owns fd and closes it, so no later path closes it by hand.
        const documents::FileByteSource source(fd, static_cast<std::uint64_t>(info.st_size));
        return documents::readDocumentFromSource(source);
    }

    std::unique_ptr<documents::ExternalConverter> m_converter;
};

} // namespace

std::unique_ptr<DocumentReader> makeDefaultDocumentReader()
{
    const QString libreOffice = documents::ExternalConverter::findLibreOffice();
    // When no LibreOffice is found, files of other word processors stay unsupported.
    if (libreOffice.isEmpty())
        return makeBuiltInDocumentReader();
    return makeDocumentReaderWithConverter(libreOffice, documents::ExternalConverter::kDefaultTimeLimit);
}

std::unique_ptr<DocumentReader> makeBuiltInDocumentReader()
{
    return std::make_unique<DefaultDocumentReader>();
}

std::unique_ptr<DocumentReader> makeDocumentReaderWithConverter(
    const QString& converterProgram, std::chrono::milliseconds timeLimit)
{
    return std::make_unique<DefaultDocumentReader>(
        std::make_unique<documents::ExternalConverter>(converterProgram, timeLimit));
}

DocumentText readDocumentBytes(const char* data, std::size_t size)
{
    const documents::MemoryByteSource source(data, size);
    return documents::readDocumentFromSource(source);
}

} // namespace lexomira
