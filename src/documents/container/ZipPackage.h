// A zip archive opened read-only with libzip, its entry names checked, and its entries streamed
// with the inflated bytes counted as they come (never trusting the sizes the headers claim) and
// weighed against the raw bytes actually read from the archive for them.
#pragma once

#include "documents/DocumentReader.h"

#include <QString>

#include <cstdint>
#include <memory>

struct zip;
struct zip_file;

namespace lexomira::documents {

class ByteSource;

struct ZipLimits {
    static constexpr std::int64_t kMaxEntries = 5000;
    // Inflated bytes past which the ratio check applies, and the largest ratio of inflated bytes to
    // the raw bytes read from the archive so far for the entry.
    static constexpr std::uint64_t kRatioGrace = 100 * 1024;
    static constexpr std::uint64_t kMaxRatio = 100;
};

class ZipEntryStream;

class ZipPackage {
public:
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Opens the archive and refuses too many entries, duplicate or case-equivalent names, and names
    // that extend another part's name.
    // On failure returns null and fills `failure` (Damaged, with what was wrong).
    static std::unique_ptr<ZipPackage> open(const ByteSource& source, DocumentText& failure);

    // The index of an entry by name: exact first, then ignoring case (part names are case-insensitive). -1 if
    // none.
    std::int64_t find(const QString& name) const;

    // Opens one entry for streaming; at most `maxInflated` bytes are accepted from it.
    std::unique_ptr<ZipEntryStream> openEntry(
        std::int64_t index, const QString& name, std::uint64_t maxInflated, DocumentText& failure) const;

private:
    ZipPackage() = default;
    zip* m_archive = nullptr;
    std::unique_ptr<std::uint64_t> m_rawBytesRead
        = std::make_unique<std::uint64_t>(0); // from the archive file
};

class ZipEntryStream {
public:
    ~ZipEntryStream();
    ZipEntryStream(const ZipEntryStream&) = delete;
    ZipEntryStream& operator=(const ZipEntryStream&) = delete;

    // Reads up to `capacity` inflated bytes: > 0 bytes read, 0 at the end, -1 on failure (see failure()).
    std::int64_t read(char* buffer, std::size_t capacity);
    const DocumentText& failure() const { return m_failure; }
    const QString& name() const { return m_name; }
    std::uint64_t inflated() const { return m_inflated; }

    // Reads the whole entry into memory; for small parts only (bounded by maxInflated).
    bool readAll(QByteArray& out);

private:
    friend class ZipPackage;
    ZipEntryStream(zip_file* file, QString name, const std::uint64_t* rawBytesRead, std::uint64_t maxInflated)
        : m_file(file)
        , m_name(std::move(name))
        , m_rawBytesRead(rawBytesRead)
        , m_rawStart(*rawBytesRead)
        , m_maxInflated(maxInflated)
    {
    }

    zip_file* m_file;
    QString m_name;
    const std::uint64_t* m_rawBytesRead; // the package's count of bytes read from the archive file
    std::uint64_t m_rawStart; // that count when the entry was opened
    std::uint64_t m_maxInflated;
    std::uint64_t m_inflated = 0;
    DocumentText m_failure;
};

} // namespace lexomira::documents
