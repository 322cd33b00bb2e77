/*
 * Reads byte ranges from memory or from a descriptor after checking each range against the known
 * size, and hands the same bytes to libzip as a source.
 */
#include "documents/ByteSource.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace lexomira::documents {

bool MemoryByteSource::readAt(std::uint64_t offset, void* destination, std::size_t length) const
{
    // Written as a subtraction so that offset + length cannot overflow.
    if (offset > m_size || length > m_size - offset)
        return false;
    if (length > 0)
        std::memcpy(destination, m_data + offset, length);
    return true;
}

zip_source* MemoryByteSource::makeZipSource(zip_error* error) const
{
    // With freep 0, libzip does not free m_data, so the memory must outlive the source.
    return zip_source_buffer_create(m_data, m_size, 0, error);
}

FileByteSource::~FileByteSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileByteSource::readAt(std::uint64_t offset, void* destination, std::size_t length) const
{
    if (offset > m_size || length > m_size - offset)
        return false;
    auto* out = static_cast<char*>(destination);
    while (length > 0) {
        // pread takes its own offset, so reads neither use nor move the descriptor's file
        // position.
        const ssize_t got = ::pread(m_fd, out, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes means the file ended early; without this check the loop would never
        // end.
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

zip_source* FileByteSource::makeZipSource(zip_error* error) const
{
    // libzip takes ownership of the stream it is given, so it gets its own descriptor.
    const int copy = ::dup(m_fd);
    if (copy < 0) {
        zip_error_set(error, ZIP_ER_OPEN, errno);
        return nullptr;
    }
    FILE* stream = ::fdopen(copy, "rb");
    if (!stream) {
        zip_error_set(error, ZIP_ER_OPEN, errno);
        ::close(copy);
        return nullptr;
    }
    // On success the source owns stream. On failure, fclose closes copy and leaves m_fd open.
    zip_source* source = zip_source_filep_create(stream, 0, -1, error);
    if (!source)
        std::fclose(stream);
    return source;
}

} // namespace lexomira::documents
