// Random access to the bytes of one document, from an open file or from memory.
// The format detection, the OLE2 directory and the zip layer all read through it.
#pragma once

#include <cstddef>
#include <cstdint>

struct zip_source;
struct zip_error;

namespace lexomira::documents {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly `length` bytes at `offset`; false when the range is outside the file or the read fails.
    virtual bool readAt(std::uint64_t offset, void* destination, std::size_t length) const = 0;
};

// A libzip source over the bytes of `source`, which must outlive it; the caller owns it. Every byte
// libzip reads through it is added to `*bytesRead`, which must outlive it too. Null on failure
// (error filled in).
zip_source* makeCountingZipSource(const ByteSource& source, std::uint64_t* bytesRead, zip_error* error);

class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const char* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    std::uint64_t size() const override { return m_size; }
    bool readAt(std::uint64_t offset, void* destination, std::size_t length) const override;

private:
    const char* m_data;
    std::size_t m_size;
};

// Reads through an open, read-only file descriptor (owned: closed on destruction).
class FileByteSource final : public ByteSource {
public:
    FileByteSource(int fd, std::uint64_t size)
        : m_fd(fd)
        , m_size(size)
    {
    }
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    std::uint64_t size() const override { return m_size; }
    bool readAt(std::uint64_t offset, void* destination, std::size_t length) const override;

private:
    int m_fd;
    std::uint64_t m_size;
};

} // namespace lexomira::documents
