// A zip archive opened read-only with libzip, its entry names checked, and its entries streamed
// with the inflated bytes counted as they come (never trusting the sizes the headers claim) and
// bounded in absolute terms: a document that deflates well (forms, generated reports) is no bomb,
// so no ratio refuses an entry, but none inflates past the limit its reader gives. A small deflated entry
// whose header sizes pass those checks is inflated in one call with libdeflate instead, and kept only when it
// inflates to exactly the size its header gives with the right CRC-32; anything else goes the
// streaming way, which finds and names the fault.
#pragma once

#include "documents/DocumentReader.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

struct zip;
struct zip_file;

namespace lexomira::documents {

class ByteSource;

struct ZipLimits {
    static constexpr std::int64_t kMaxEntries = 5000;
    // The most deflate can inflate one byte to (a stream of the longest matches): an entry whose
    // header claims more than this ratio is not inflated whole on that claim's word.
    static constexpr std::uint64_t kMaxDeflateRatio = 1032;
    // Inflated bytes all the parts of one document may take together, the packages it imports
    // included, however many parts there are and however often one is read.
    static constexpr std::uint64_t kMaxDocumentInflated = std::uint64_t { 1 } << 30;
};

// What is left of a document's kMaxDocumentInflated, shared by its packages and their entries.
struct InflateBudget {
    std::uint64_t left = ZipLimits::kMaxDocumentInflated;
};

class ZipEntryStream;

// The inflated bytes of an entry read whole. A thread keeps the buffer of the last entry it let go
// of for its next one, so that reading document after document touches no fresh pages.
class WholeEntry {
public:
    WholeEntry() = default;
    explicit WholeEntry(std::size_t size); // uninitialised bytes
    ~WholeEntry();
    WholeEntry(WholeEntry&& other) noexcept;
    WholeEntry& operator=(WholeEntry&& other) noexcept;

    char* data() { return m_data.get(); }
    const char* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }

private:
    void release();

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

class ZipPackage {
public:
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Opens the archive and refuses too many entries, duplicate or case-equivalent names, and names
    // that extend another part's name.
    // On failure returns null and fills `failure` (Damaged, with what was wrong).
    // `budget`: that of the document that imports this package, if any.
    static std::unique_ptr<ZipPackage> open(
        const ByteSource& source, DocumentText& failure, std::shared_ptr<InflateBudget> budget = {});
    const std::shared_ptr<InflateBudget>& budget() const { return m_budget; }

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
    std::shared_ptr<InflateBudget> m_budget;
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
    // The entry's inflated size when it is held whole (checked), else 0.
    std::uint64_t knownSize() const { return m_file ? 0 : m_whole.size(); }
    // The inflated size the entry's header claims, checked or not (knownSize when held whole), at
    // most the entry's limit: for reserving room that is touched only as it is filled.
    std::uint64_t claimedSize() const
    {
        return m_file ? std::min(m_claimedSize, m_maxInflated) : m_whole.size();
    }

    // Reads the whole entry into memory; for small parts only (bounded by maxInflated).
    bool readAll(QByteArray& out);

private:
    friend class ZipPackage;
    ZipEntryStream(
        zip_file* file, QString name, std::uint64_t maxInflated, std::shared_ptr<InflateBudget> budget)
        : m_file(file)
        , m_name(std::move(name))
        , m_maxInflated(maxInflated)
        , m_budget(std::move(budget))
    {
    }
    // An entry inflated already and checked.
    ZipEntryStream(WholeEntry whole, QString name, std::uint64_t maxInflated)
        : m_file(nullptr)
        , m_name(std::move(name))
        , m_maxInflated(maxInflated)
        , m_whole(std::move(whole))
    {
    }

    zip_file* m_file; // null when the entry is held whole
    QString m_name;
    std::uint64_t m_maxInflated;
    std::uint64_t m_claimedSize = 0;
    std::shared_ptr<InflateBudget> m_budget; // streamed entries only: whole ones are charged at once
    std::uint64_t m_inflated = 0;
    DocumentText m_failure;
    WholeEntry m_whole; // the inflated entry, when m_file is null
};

} // namespace lexomira::documents
