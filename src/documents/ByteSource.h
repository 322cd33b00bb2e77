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
    // A libzip source over the same bytes; the caller owns it. Null on failure (error filled in).
    virtual zip_source* makeZipSource(zip_error* error) const = 0;
};

class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const char* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    std::uint64_t size() const override { return m_size; }
    bool readAt(std::uint64_t offset, void* destination, std::size_t length) const override;
    zip_source* makeZipSource(zip_error* error) const override;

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
    zip_source* makeZipSource(zip_error* error) const override;

private:
    int m_fd;
    std::uint64_t m_size;
};

} // namespace lexomira::documents
