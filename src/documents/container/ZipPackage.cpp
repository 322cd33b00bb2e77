#include "documents/container/ZipPackage.h"

#include "documents/container/ByteSource.h"

#include <libdeflate.h>
#include <zip.h>

#include <QHash>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace lexomira::documents {

namespace {

QString zipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// Part names are compared without regard to case (ASCII and beyond).
QString equivalenceKey(const QString& name)
{
    return name.toCaseFolded();
}

DocumentText budgetSpent(const QString& name)
{
    return DocumentText::error(ReadFailure::Damaged,
        name
            + QStringLiteral(": the parts of the document inflate to more than %1 bytes in all, the limit")
                  .arg(ZipLimits::kMaxDocumentInflated));
}

// An entry is inflated whole, into a buffer of the size its header claims, only when that size is
// one deflate can reach from the first window of its compressed bytes (or the whole entry, if
// shorter); larger entries are streamed, so that a false claim costs no large buffer.
constexpr std::uint64_t kWholeEntryWindow = 8 * 1024;

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* threadDecompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

// Inflates a deflated entry in one call when its header's sizes are within the limits (the inflated
// size, and its ratio to the compressed size that deflate can reach). True only when the entry inflated to
// exactly the size the header gives and its CRC-32 matches; on false the caller streams the entry instead.
bool inflateWhole(
    zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, std::uint64_t maxInflated, WholeEntry& out)
{
    constexpr auto needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    if ((stat.valid & needed) != needed || stat.comp_method != ZIP_CM_DEFLATE)
        return false;
    const std::uint64_t size = stat.size;
    const std::uint64_t packed = stat.comp_size;
    const std::uint64_t allowed = ZipLimits::kMaxDeflateRatio * std::min(packed, kWholeEntryWindow);
    if (size == 0 || size > maxInflated || size > allowed
        || packed > size + size / 16 + 4096) // deflate never grows data by this much
        return false;
    libdeflate_decompressor* decompressor = threadDecompressor();
    if (!decompressor)
        return false;
    zip_file_t* file = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
    if (!file)
        return false;
    thread_local std::vector<char> raw;
    if (raw.size() < packed)
        raw.resize(static_cast<std::size_t>(packed));
    std::uint64_t got = 0;
    while (got < packed) {
        const zip_int64_t n = zip_fread(file, raw.data() + got, packed - got);
        if (n <= 0)
            break;
        got += static_cast<std::uint64_t>(n);
    }
    zip_fclose(file);
    if (got != packed)
        return false;
    WholeEntry whole(static_cast<std::size_t>(size));
    // Without a place for the actual size, anything but exactly `size` bytes is a failure.
    if (libdeflate_deflate_decompress(decompressor, raw.data(), packed, whole.data(), whole.size(), nullptr)
            != LIBDEFLATE_SUCCESS
        || libdeflate_crc32(0, whole.data(), whole.size()) != stat.crc)
        return false;
    out = std::move(whole);
    return true;
}

} // namespace

namespace {

// The buffer this thread let go of last, kept for its next whole entry.
struct SpareBuffer {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
};
thread_local SpareBuffer spare;

} // namespace

WholeEntry::WholeEntry(std::size_t size)
    : m_size(size)
{
    if (spare.capacity >= size) {
        m_data = std::move(spare.data);
        m_capacity = spare.capacity;
        spare.capacity = 0;
    } else {
        m_data.reset(new char[size]);
        m_capacity = size;
    }
}

WholeEntry::~WholeEntry()
{
    release();
}

WholeEntry::WholeEntry(WholeEntry&& other) noexcept
    : m_data(std::move(other.m_data))
    , m_size(std::exchange(other.m_size, 0))
    , m_capacity(std::exchange(other.m_capacity, 0))
{
}

WholeEntry& WholeEntry::operator=(WholeEntry&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::move(other.m_data);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

void WholeEntry::release()
{
    if (m_data && m_capacity > spare.capacity) {
        spare.data = std::move(m_data);
        spare.capacity = m_capacity;
    }
    m_data.reset();
    m_size = m_capacity = 0;
}

ZipPackage::~ZipPackage()
{
    if (m_archive)
        zip_discard(m_archive);
}

std::unique_ptr<ZipPackage> ZipPackage::open(
    const ByteSource& source, DocumentText& failure, std::shared_ptr<InflateBudget> budget)
{
    std::unique_ptr<ZipPackage> package(new ZipPackage());
    package->m_budget = budget ? std::move(budget) : std::make_shared<InflateBudget>();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* zipSource = makeCountingZipSource(source, package->m_rawBytesRead.get(), &error);
    if (!zipSource) {
        failure = DocumentText::error(ReadFailure::Unreadable, zipErrorText(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(zipSource, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(zipSource);
        failure = DocumentText::error(ReadFailure::Damaged,
            QStringLiteral("zip archive truncated or corrupt: ") + zipErrorText(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    zip_error_fini(&error);
    package->m_archive = archive;

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count > ZipLimits::kMaxEntries) {
        failure = DocumentText::error(ReadFailure::Damaged,
            QStringLiteral("zip archive holds %1 entries, more than the %2 allowed")
                .arg(count)
                .arg(ZipLimits::kMaxEntries));
        return nullptr;
    }
    QHash<QString, QString> seen;
    seen.reserve(static_cast<qsizetype>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!raw) {
            failure = DocumentText::error(
                ReadFailure::Damaged, QStringLiteral("zip archive: entry %1 has no readable name").arg(i));
            return nullptr;
        }
        const QString name = QString::fromUtf8(raw);
        const QString key = equivalenceKey(name);
        const auto it = seen.constFind(key);
        if (it == seen.constEnd()) {
            seen.insert(key, name);
        } else {
            const QString detail = *it == name
                ? QStringLiteral("zip archive holds two entries named \"%1\"").arg(name)
                : QStringLiteral("zip archive holds entries with equivalent names \"%1\" and \"%2\"")
                      .arg(*it, name);
            failure = DocumentText::error(ReadFailure::Damaged, detail);
            return nullptr;
        }
    }
    // A part name may not be another part's name with segments appended ("word/document.xml/image1.gif").
    for (auto it = seen.constBegin(); it != seen.constEnd(); ++it) {
        const QString& key = it.key();
        for (qsizetype slash = key.indexOf(QLatin1Char('/')); slash > 0 && slash + 1 < key.size();
             slash = key.indexOf(QLatin1Char('/'), slash + 1)) {
            const auto parent = seen.constFind(key.left(slash));
            if (parent != seen.constEnd()) {
                failure = DocumentText::error(ReadFailure::Damaged,
                    QStringLiteral("zip archive: part \"%1\" lies inside part \"%2\"")
                        .arg(it.value(), parent.value()));
                return nullptr;
            }
        }
    }
    return package;
}

std::int64_t ZipPackage::find(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    zip_int64_t index = zip_name_locate(m_archive, utf8.constData(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        index = zip_name_locate(m_archive, utf8.constData(), ZIP_FL_ENC_GUESS | ZIP_FL_NOCASE);
    return index;
}

std::unique_ptr<ZipEntryStream> ZipPackage::openEntry(
    std::int64_t index, const QString& name, std::uint64_t maxInflated, DocumentText& failure) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0
        || !(stat.valid & ZIP_STAT_COMP_SIZE)) {
        failure = DocumentText::error(ReadFailure::Damaged,
            name + QStringLiteral(": cannot read the zip entry header: ")
                + zipErrorText(zip_get_error(m_archive)));
        return nullptr;
    }
    if (stat.valid & ZIP_STAT_ENCRYPTION_METHOD && stat.encryption_method != ZIP_EM_NONE) {
        failure = DocumentText::error(
            ReadFailure::PasswordProtected, name + QStringLiteral(": encrypted zip entry"));
        return nullptr;
    }
    WholeEntry whole;
    if (inflateWhole(m_archive, static_cast<zip_uint64_t>(index), stat, maxInflated, whole)) {
        if (whole.size() > m_budget->left) {
            failure = budgetSpent(name);
            return nullptr;
        }
        m_budget->left -= whole.size();
        return std::unique_ptr<ZipEntryStream>(new ZipEntryStream(std::move(whole), name, maxInflated));
    }
    zip_file_t* file = zip_fopen_index(m_archive, static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        const zip_error_t* error = zip_get_error(m_archive);
        const int code = zip_error_code_zip(error);
        const ReadFailure kind = code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ENCRNOTSUPP
            ? ReadFailure::UnsupportedFormat
            : ReadFailure::Damaged;
        failure = DocumentText::error(kind,
            name + QStringLiteral(": cannot open the zip entry: ") + zipErrorText(zip_get_error(m_archive)));
        return nullptr;
    }
    std::unique_ptr<ZipEntryStream> stream(new ZipEntryStream(file, name, maxInflated, m_budget));
    if (stat.valid & ZIP_STAT_SIZE)
        stream->m_claimedSize = stat.size;
    return stream;
}

ZipEntryStream::~ZipEntryStream()
{
    if (m_file)
        zip_fclose(m_file);
}

std::int64_t ZipEntryStream::read(char* buffer, std::size_t capacity)
{
    if (!m_failure.ok())
        return -1;
    if (!m_file) {
        const std::size_t n = std::min<std::size_t>(capacity, m_whole.size() - m_inflated);
        std::memcpy(buffer, m_whole.data() + m_inflated, n);
        m_inflated += n;
        return static_cast<std::int64_t>(n);
    }
    const zip_int64_t got = zip_fread(m_file, buffer, capacity);
    if (got < 0) {
        zip_error_t* error = zip_file_get_error(m_file);
        const QString what = zip_error_code_zip(error) == ZIP_ER_CRC
            ? QStringLiteral("CRC mismatch, the entry is damaged")
            : QStringLiteral("cannot inflate: ") + zipErrorText(error);
        m_failure = DocumentText::error(ReadFailure::Damaged, m_name + QStringLiteral(": ") + what);
        return -1;
    }
    m_inflated += static_cast<std::uint64_t>(got);
    if (static_cast<std::uint64_t>(got) > m_budget->left) {
        m_failure = budgetSpent(m_name);
        return -1;
    }
    m_budget->left -= static_cast<std::uint64_t>(got);
    if (m_inflated > m_maxInflated) {
        m_failure = DocumentText::error(ReadFailure::Damaged,
            m_name + QStringLiteral(": inflates to more than %1 bytes, the limit").arg(m_maxInflated));
        return -1;
    }
    return got;
}

bool ZipEntryStream::readAll(QByteArray& out)
{
    out.clear();
    if (!m_file && m_failure.ok()) {
        out = QByteArray(m_whole.data() + m_inflated, static_cast<qsizetype>(m_whole.size() - m_inflated));
        m_inflated = m_whole.size();
        return true;
    }
    char buffer[16384];
    for (;;) {
        const std::int64_t got = read(buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        out.append(buffer, static_cast<qsizetype>(got));
    }
}

} // namespace lexomira::documents
