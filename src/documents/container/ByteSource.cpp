/*
 * Implements the two ByteSource readers and a libzip source that reads through any ByteSource.
 * Both readAt methods refuse a range that does not lie wholly inside the bytes before touching the
 * destination. makeCountingZipSource allocates a CountingSource holding the ByteSource, a read
 * position and an error, and registers countingSourceCallback, which serves libzip's open, read,
 * seek, stat and free commands from that state and adds each read's length to the caller's
 * counter.
 */
#include "documents/container/ByteSource.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace lexomira::documents {

bool MemoryByteSource::readAt(std::uint64_t offset, void* destination, std::size_t length) const
{
    // Written as length > size - offset so that offset + length cannot overflow; e.g. size 10,
    // offset 8, length 3 fails because 3 > 2.
    if (offset > m_size || length > m_size - offset)
        return false;
    if (length > 0)
        std::memcpy(destination, m_data + offset, length);
    return true;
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
        // pread leaves the descriptor's own file offset alone, so a const reader needs no shared
        // position, and short reads continue from where they stopped.
        const ssize_t got = ::pread(m_fd, out, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before m_size, and any other error fails the whole read.
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

namespace {

// The state of one libzip source: where libzip reads next, and the count of bytes it has read.
struct CountingSource {
    const ByteSource* source;
    std::uint64_t* bytesRead;
    std::uint64_t position = 0;
    zip_error_t error {};
};

zip_int64_t countingSourceCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* self = static_cast<CountingSource*>(state);
    const std::uint64_t size = self->source->size();
    switch (command) {
    case ZIP_SOURCE_OPEN:
        self->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // A read at or past the end yields 0, libzip's end-of-data answer, rather than an error.
        const std::uint64_t available = self->position < size ? size - self->position : 0;
        const std::uint64_t wanted = std::min<std::uint64_t>(length, available);
        if (wanted > 0 && !self->source->readAt(self->position, data, static_cast<std::size_t>(wanted))) {
            zip_error_set(&self->error, ZIP_ER_READ, EIO);
            return -1;
        }
        self->position += wanted;
        *self->bytesRead += wanted;
        return static_cast<zip_int64_t>(wanted);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        // Only the size is marked valid in the stat answer.
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &self->error);
        if (!stat)
            return -1;
        zip_stat_init(stat);
        stat->size = size;
        stat->valid = ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&self->error);
        // libzip sends FREE when it releases the source, so the state is deleted here and not by
        // its creator.
        delete self;
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t position
            = zip_source_seek_compute_offset(self->position, size, data, length, &self->error);
        if (position < 0)
            return -1;
        self->position = static_cast<std::uint64_t>(position);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(self->position);
    case ZIP_SOURCE_SUPPORTS:
        // Declares the seekable command set, so libzip may send SEEK and TELL besides plain reads.
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    default:
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

zip_source* makeCountingZipSource(const ByteSource& source, std::uint64_t* bytesRead, zip_error* error)
{
    // The ByteSource pointer and the counter pointer are stored as given, which is why both must
    // outlive the zip_source.
    auto* state = new CountingSource { &source, bytesRead };
    zip_error_init(&state->error);
    zip_source* zipSource = zip_source_function_create(countingSourceCallback, state, error);
    // When creation fails libzip has not taken the state, so it is released here.
    if (!zipSource) {
        zip_error_fini(&state->error);
        delete state;
    }
    return zipSource;
}

} // namespace lexomira::documents
