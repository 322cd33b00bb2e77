// Arrays too large for the memory a count may use go to a file of their own in a temporary folder and
// are read back through a mapping: the system can then drop their pages whenever memory is short, and
// read them again from the file, instead of holding them.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

namespace lexomira {

// A file's bytes mapped read-only. The file has no name: it goes when the mapping does.
class MappedBytes {
public:
    MappedBytes(const MappedBytes&) = delete;
    MappedBytes& operator=(const MappedBytes&) = delete;
    ~MappedBytes();

    const void* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    // Lets go of the pages of bytes [0, end): they leave the process's memory and are read from the file
    // again if touched. For loops that read the bytes once, in order.
    void release(std::size_t end) const;

private:
    friend class SpillFile;
    MappedBytes(void* data, std::size_t size);
    void* m_data;
    std::size_t m_size;
};

// A new file in `folder`, written in order and then read back in blocks or mapped. Its name is removed as
// soon as it is open, so that nothing is left behind, even when the process is killed. Throws
// std::runtime_error naming the file and the reason when it cannot be made, written or mapped.
class SpillFile {
public:
    SpillFile(const QString& folder, const QString& name);
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;
    ~SpillFile();

    void append(const void* bytes, std::size_t size);
    std::size_t size() const { return m_size; }
    // Reads `size` bytes at `offset` into `into`, all written before. For reading a file a small block
    // at a time, which holds no more of it in memory than that block (a mapping may hold a great deal
    // more around each page it reads).
    void readAt(std::size_t offset, void* into, std::size_t size);
    // Ends the writing; the file's bytes, mapped.
    std::shared_ptr<const MappedBytes> map();

private:
    [[noreturn]] void fail(const char* what) const;
    void flush();

    QString m_path;
    int m_descriptor = -1;
    std::vector<char> m_buffer;
    std::size_t m_size = 0;
};

} // namespace lexomira
