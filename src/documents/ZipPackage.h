// A zip archive opened read-only with libzip, its entry names checked, and its entries streamed
// with the inflated bytes counted as they come (never trusting the sizes the headers claim).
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
    // Inflated bytes past which the ratio check applies, and the largest inflated/compressed ratio.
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
    explicit ZipPackage(zip* archive)
        : m_archive(archive)
    {
    }
    zip* m_archive;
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
    ZipEntryStream(zip_file* file, QString name, std::uint64_t compressed, std::uint64_t maxInflated)
        : m_file(file)
        , m_name(std::move(name))
        , m_compressed(compressed)
        , m_maxInflated(maxInflated)
    {
    }

    zip_file* m_file;
    QString m_name;
    std::uint64_t m_compressed;
    std::uint64_t m_maxInflated;
    std::uint64_t m_inflated = 0;
    DocumentText m_failure;
};

} // namespace lexomira::documents
