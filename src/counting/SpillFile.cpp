/*
 * Appends go through a one-mebibyte buffer into a file whose name is unlinked as soon as it is
 * open, so only the descriptor and later the mapping keep it alive. Once writing is done the bytes
 * come back in one of two ways: readAt flushes, drops the buffer for good and reads blocks with
 * pread, or map flushes, maps the whole file read-only, closes the descriptor and hands the
 * mapping to a shared MappedBytes that unmaps it when the last owner goes. Every system-call
 * failure goes through fail, which throws with the path and errno's text.
 */
#include "counting/SpillFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace lexomira {

namespace {
constexpr std::size_t bufferBytes = std::size_t(1) << 20;
// Page size from the system: madvise works on whole pages, so release rounds to it.
const std::size_t pageBytes = std::size_t(sysconf(_SC_PAGESIZE));
} // namespace

MappedBytes::MappedBytes(void* data, std::size_t size)
    : m_data(data)
    , m_size(size)
{
}

MappedBytes::~MappedBytes()
{
    // A size of zero means map never called mmap and data is null, so there is nothing to unmap.
    if (m_size > 0)
        munmap(m_data, m_size);
}

void MappedBytes::release(std::size_t end) const
{
    // Rounds down to whole pages so a partly read last page is kept: with 4096-byte pages, end
    // 10000 releases bytes [0, 8192).
    end = std::min(end, m_size) / pageBytes * pageBytes;
    if (end > 0)
        madvise(m_data, end, MADV_DONTNEED); // the pages stay in the file: advice that cannot lose data
}

SpillFile::SpillFile(const QString& folder, const QString& name)
    : m_path(QDir(folder).filePath(name))
{
    const QByteArray path = QFile::encodeName(m_path);
    // O_EXCL makes opening fail rather than share a file that already has this name; 0600 limits
    // it to the owner.
    m_descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_descriptor < 0)
        fail("create");
    ::unlink(path.constData());
    // Reserving once means append's inserts never reallocate, and a nonzero capacity marks the
    // file as still being written.
    m_buffer.reserve(bufferBytes);
}

SpillFile::~SpillFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

void SpillFile::fail(const char* what) const
{
    throw std::runtime_error(QStringLiteral("cannot %1 the temporary file %2: %3")
                                 .arg(QLatin1String(what), QDir::toNativeSeparators(m_path),
                                     QString::fromLocal8Bit(std::strerror(errno)))
                                 .toStdString());
}

void SpillFile::append(const void* bytes, std::size_t size)
{
    const auto* from = static_cast<const char*>(bytes);
    m_size += size;
    while (size > 0) {
        // Fills the buffer at most to its size: with 100 bytes free and 300 appended, 100 go in,
        // the buffer is flushed, and the other 200 start a new one.
        const std::size_t piece = std::min(size, bufferBytes - m_buffer.size());
        m_buffer.insert(m_buffer.end(), from, from + piece);
        from += piece;
        size -= piece;
        if (m_buffer.size() == bufferBytes)
            flush();
    }
}

void SpillFile::flush()
{
    std::size_t written = 0;
    while (written < m_buffer.size()) {
        const ssize_t n = ::write(m_descriptor, m_buffer.data() + written, m_buffer.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so it is reported as a full disk to give fail a
            // reason.
            if (n == 0)
                errno = ENOSPC;
            fail("write");
        }
        written += std::size_t(n);
    }
    // clear keeps the capacity, so later appends reuse the same memory.
    m_buffer.clear();
}

void SpillFile::readAt(std::size_t offset, void* into, std::size_t size)
{
    // After the swap below the capacity is zero, so this flush and release happen only on the
    // first read.
    if (m_buffer.capacity() > 0) {
        // Writing is over: the buffer goes, since many such files are read at once.
        flush();
        std::vector<char>().swap(m_buffer);
    }
    auto* to = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t n = ::pread(m_descriptor, to, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // shorter than what was written
            fail("read");
        }
        to += n;
        offset += std::size_t(n);
        size -= std::size_t(n);
    }
}

std::shared_ptr<const MappedBytes> SpillFile::map()
{
    flush();
    std::vector<char>().swap(m_buffer);
    void* data = nullptr;
    // mmap rejects a length of zero, so an empty file keeps null data and size 0, which the
    // destructor skips.
    if (m_size > 0) {
        data = mmap(nullptr, m_size, PROT_READ, MAP_SHARED, m_descriptor, 0);
        if (data == MAP_FAILED)
            fail("map");
    }
    ::close(m_descriptor); // the mapping keeps the file
    // Marks the descriptor closed so the destructor does not close it again.
    m_descriptor = -1;
    // MappedBytes's constructor is private to this friend class, which std::make_shared could not
    // reach, hence the plain new.
    return std::shared_ptr<const MappedBytes>(new MappedBytes(data, m_size));
}

} // namespace lexomira
