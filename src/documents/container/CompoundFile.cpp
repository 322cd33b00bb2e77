/*
 * Reads an OLE2 compound file over a ByteSource. The constructor parses the header, the FAT
 * (through the header's DIFAT entries and then the DIFAT chain), the directory and the mini FAT in
 * that order, each step running only if the earlier ones succeeded, and keeps the first error in
 * m_error. openStream finds a stream among the root storage's direct children by case-insensitive
 * name: streams below the header's cutoff are copied whole out of the mini stream, which is loaded
 * lazily on first use, while larger ones are described by their sector list and read piecewise
 * with readStreamAt. Every chain walk marks visited sectors, so loops and overruns end in an error
 * rather than a hang.
 */
#include "documents/container/CompoundFile.h"

#include "documents/container/ByteSource.h"
#include "text/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace lexomira::documents {

namespace {

// Sector numbers above this are the standard markers such as end of chain or free, so every chain
// walk stops at the first one.
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::size_t kHeaderSize = 512;
// The header holds this many FAT sector numbers from offset 0x4C; 0x4C + 109 * 4 = 512 fills the
// header exactly.
constexpr int kHeaderDifatEntries = 109;
constexpr std::size_t kDirectoryEntrySize = 128;
// The mini stream is cut into 64-byte mini sectors, which the mini FAT chains together.
constexpr std::size_t kMiniSectorSize = 64;

} // namespace

CompoundFile::CompoundFile(const ByteSource& source)
    : m_source(source)
{
    // Each step needs the previous one: the FAT relies on the sector size and count, the directory
    // chain on the FAT.
    m_error = readHeader();
    if (m_error.isEmpty())
        m_error = readFat();
    if (m_error.isEmpty())
        m_error = readDirectory();
    // A broken mini FAT spoils only the small streams: reported when one of them is read.
    if (m_error.isEmpty())
        m_miniStreamError = readMiniFat();
}

QString CompoundFile::readHeader()
{
    if (m_source.size() < kHeaderSize || !m_source.readAt(0, m_header.data(), kHeaderSize))
        return QStringLiteral("OLE2 compound file: header truncated");
    if (std::memcmp(m_header.data(), kCompoundFileSignature, 8) != 0)
        return QStringLiteral("OLE2 compound file: bad signature");
    // The sector size is 2^shift: 512 bytes for shift 9, 4096 for shift 12.
    const unsigned shift = le16(&m_header[0x1E]);
    if (shift != 9 && shift != 12)
        return QStringLiteral("OLE2 compound file: invalid sector size (shift %1)").arg(shift);
    m_sectorSize = std::size_t { 1 } << shift;
    // Sectors after the header slot, a partial last one included; e.g. a 1600-byte file with
    // 512-byte sectors has (1088 + 511) / 512 = 3. The min keeps a 600-byte file with 4096-byte
    // sectors at 0 instead of wrapping.
    m_sectorCount
        = (m_source.size() - std::min<std::uint64_t>(m_source.size(), m_sectorSize) + m_sectorSize - 1)
        / m_sectorSize;
    // Streams smaller than this cutoff live in the mini stream.
    m_miniCutoff = le32(&m_header[0x38]);
    return {};
}

bool CompoundFile::readSector(std::uint32_t sector, std::vector<unsigned char>& out) const
{
    out.resize(m_sectorSize);
    if (sector >= m_sectorCount)
        return false;
    // Sector n starts one sector past the header slot; the sectorCount check above keeps this
    // offset below the file size, so available never wraps.
    const std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) * m_sectorSize;
    const std::uint64_t available = m_source.size() - offset;
    const std::size_t length = available < m_sectorSize ? static_cast<std::size_t>(available) : m_sectorSize;
    std::fill(out.begin(), out.end(), 0); // a short last sector reads as zeros
    return m_source.readAt(offset, out.data(), length);
}

// Collects the FAT sector numbers from the header and the DIFAT chain, then the FAT itself.
QString CompoundFile::readFat()
{
    // Header field with the number of FAT sectors.
    const std::uint32_t claimed = le32(&m_header[0x2C]);
    if (claimed > m_sectorCount)
        return QStringLiteral("OLE2 compound file: header claims %1 FAT sectors in a file of %2 sectors")
            .arg(claimed)
            .arg(m_sectorCount);
    // Only FAT sectors that describe sectors inside the file are of any use: the rest would cost
    // memory and reading time for nothing (a header may claim millions).
    const std::uint64_t perFat = m_sectorSize / 4;
    // E.g. a 4096-byte file with 512-byte sectors has 7 sectors and 128 entries per FAT sector, so
    // one FAT sector is read even if the header claims 50.
    const auto fatSectors
        = static_cast<std::uint32_t>(std::min<std::uint64_t>(claimed, (m_sectorCount + perFat - 1) / perFat));
    std::vector<std::uint32_t> fatSectorList;
    // A sector listed twice as part of the FAT would make its entries describe two places.
    std::vector<bool> listed(m_sectorCount, false);
    QString repeated;
    // Out-of-range numbers are still listed; reading them below fails with the outside-the-file
    // error.
    const auto list = [&](std::uint32_t fatSector) {
        if (fatSector < m_sectorCount) {
            if (listed[fatSector] && repeated.isEmpty())
                repeated = QStringLiteral("OLE2 compound file: FAT sector %1 listed twice").arg(fatSector);
            listed[fatSector] = true;
        }
        fatSectorList.push_back(fatSector);
    };
    // The header's own entries come first, then the DIFAT chain supplies the rest.
    for (int i = 0; i < kHeaderDifatEntries && fatSectorList.size() < fatSectors; ++i)
        list(le32(&m_header[0x4C + 4 * i]));
    if (!repeated.isEmpty())
        return repeated;

    std::uint32_t difat = le32(&m_header[0x44]);
    std::vector<bool> seen(m_sectorCount, false);
    std::vector<unsigned char> sector;
    // Each DIFAT sector holds sectorSize / 4 - 1 FAT numbers and ends with the next DIFAT sector
    // number, e.g. 127 entries plus the link for 512-byte sectors.
    const std::size_t perDifat = m_sectorSize / 4 - 1;
    // The walk ends once enough FAT sectors are listed or the link is a marker.
    while (fatSectorList.size() < fatSectors && difat <= kMaxRegularSector) {
        if (difat >= m_sectorCount || seen[difat])
            return QStringLiteral("OLE2 compound file: DIFAT chain broken at sector %1").arg(difat);
        seen[difat] = true;
        if (!readSector(difat, sector))
            return QStringLiteral("OLE2 compound file: cannot read DIFAT sector %1").arg(difat);
        for (std::size_t i = 0; i < perDifat && fatSectorList.size() < fatSectors; ++i)
            list(le32(&sector[4 * i]));
        if (!repeated.isEmpty())
            return repeated;
        difat = le32(&sector[4 * perDifat]);
    }
    if (fatSectorList.size() < fatSectors)
        return QStringLiteral("OLE2 compound file: DIFAT lists %1 of %2 FAT sectors")
            .arg(fatSectorList.size())
            .arg(fatSectors);

    // m_fat is indexed by sector number: the k-th listed FAT sector covers sectors from k *
    // sectorSize / 4 on.
    m_fat.reserve(fatSectorList.size() * (m_sectorSize / 4));
    for (std::uint32_t fatSector : fatSectorList) {
        if (!readSector(fatSector, sector))
            return QStringLiteral("OLE2 compound file: FAT sector %1 outside the file").arg(fatSector);
        for (std::size_t i = 0; i < m_sectorSize / 4; ++i)
            m_fat.push_back(le32(&sector[4 * i]));
    }
    return {};
}

QString CompoundFile::readDirectory()
{
    // Header field with the first directory sector.
    std::uint32_t current = le32(&m_header[0x30]);
    std::vector<bool> seen(m_sectorCount, false);
    std::vector<unsigned char> sector;
    while (current <= kMaxRegularSector) {
        if (current >= m_sectorCount || seen[current])
            return QStringLiteral("OLE2 compound file: directory chain broken at sector %1").arg(current);
        seen[current] = true;
        // A directory cut short would silently lose entries.
        if ((std::uint64_t { current } + 2) * m_sectorSize > m_source.size())
            return QStringLiteral("OLE2 compound file: directory sector %1 truncated").arg(current);
        if (!readSector(current, sector))
            return QStringLiteral("OLE2 compound file: cannot read directory sector %1").arg(current);
        // Entries are 128 bytes: four per 512-byte sector, thirty-two per 4096-byte one.
        for (std::size_t at = 0; at + kDirectoryEntrySize <= m_sectorSize; at += kDirectoryEntrySize) {
            const unsigned char* entry = &sector[at];
            const unsigned type = entry[0x42];
            const unsigned nameBytes = le16(&entry[0x40]);
            Entry e;
            // A slot is pushed for every entry, unused or invalid ones too, so the ids in left,
            // right and child links stay equal to slot positions.
            m_entries.emplace_back();
            // Type 0 marks an unused entry; the name length is in bytes, the final NUL included,
            // and at most 64 bytes fit.
            if (type == 0 || nameBytes < 2 || nameBytes > 64)
                continue;
            // E.g. nameBytes 26 gives 12 UTF-16 characters.
            for (unsigned i = 0; i < nameBytes / 2 - 1; ++i) // the length counts the final NUL
                e.name.append(QChar(le16(&entry[2 * i])));
            e.type = type;
            e.start = le32(&entry[0x74]);
            e.size = le32(&entry[0x78]);
            e.left = le32(&entry[0x44]);
            e.right = le32(&entry[0x48]);
            e.child = le32(&entry[0x4C]);
            if (m_sectorSize != 512) // version 3 files may leave garbage in the high half
                e.size |= static_cast<std::uint64_t>(le32(&entry[0x7C])) << 32;
            // Only entries with a valid name are counted here, so a directory of unused slots
            // fails the empty check below.
            m_names.append(e.name);
            m_entries.back() = std::move(e);
        }
        if (current >= m_fat.size())
            return QStringLiteral("OLE2 compound file: directory sector %1 has no FAT entry").arg(current);
        // The next directory sector comes from the FAT entry of the current one.
        current = m_fat[current];
    }
    if (m_names.isEmpty())
        return QStringLiteral("OLE2 compound file: empty directory");
    findRootStreams();
    return {};
}

// Walks the root storage's tree of children; every entry is visited at most once.
void CompoundFile::findRootStreams()
{
    // Entry 0 must be the root storage (type 5); otherwise no stream can be found by name.
    if (m_entries.empty() || m_entries[0].type != 5)
        return;
    std::vector<bool> seen(m_entries.size(), false);
    std::vector<std::uint32_t> pending = { m_entries[0].child };
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        if (id >= m_entries.size() || seen[id])
            continue;
        seen[id] = true;
        const Entry& e = m_entries[id];
        // Only type 2 entries are streams; storages' own children are never pushed, so only
        // streams directly under the root are found.
        if (e.type == 2)
            m_rootStreams.push_back(id);
        pending.push_back(e.left);
        pending.push_back(e.right);
    }
}

QString CompoundFile::readMiniFat()
{
    const std::uint32_t start = le32(&m_header[0x3C]);
    const std::uint32_t count = le32(&m_header[0x40]);
    // A missing mini FAT is not an error here; any non-empty small stream then fails later as
    // pointing outside the mini stream.
    if (start > kMaxRegularSector || count == 0)
        return {};
    if (count > m_sectorCount)
        return QStringLiteral("OLE2 compound file: header claims %1 mini-FAT sectors in a file of %2 sectors")
            .arg(count)
            .arg(m_sectorCount);
    QByteArray bytes;
    const QString error
        = readChain(QStringLiteral("mini FAT"), start, std::uint64_t { count } * m_sectorSize, bytes);
    if (!error.isEmpty())
        return QStringLiteral("OLE2 compound file: ") + error;
    // Four bytes per mini FAT entry; a trailing partial entry is dropped.
    m_miniFat.resize(static_cast<std::size_t>(bytes.size()) / 4);
    for (std::size_t i = 0; i < m_miniFat.size(); ++i)
        m_miniFat[i] = le32(reinterpret_cast<const unsigned char*>(bytes.constData()) + 4 * i);
    return {};
}

int CompoundFile::findStream(const QString& name) const
{
    // The first case-insensitive match in tree-walk order wins when two names differ only in case.
    for (std::uint32_t i : m_rootStreams) {
        if (m_entries[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Follows a FAT chain for `size` bytes; contiguous sectors are read in one piece.
QString CompoundFile::readChain(
    const QString& what, std::uint32_t start, std::uint64_t size, QByteArray& out) const
{
    out.clear();
    if (size == 0)
        return {};
    // No chain can hold more bytes than the file's sectors, so larger claims fail before any
    // allocation.
    if (size > m_sectorCount * m_sectorSize)
        return QStringLiteral("%1: size %2 exceeds the file").arg(what).arg(size);
    const std::uint64_t needed = (size + m_sectorSize - 1) / m_sectorSize;
    // The buffer takes whole sectors and is cut to `size` at the end, so the last sector's spare
    // bytes are dropped.
    out.resize(static_cast<qsizetype>(needed * m_sectorSize));
    std::vector<bool> seen(m_sectorCount, false);
    std::uint32_t sector = start;
    std::uint64_t runStart = 0, runLength = 0; // a run of consecutive sectors not yet read
    std::uint32_t runFirst = 0;
    // Reads one run of consecutive sectors with a single readAt; the part of the run past the end
    // of the file stays zero.
    auto flush = [&]() {
        if (runLength == 0)
            return true;
        const std::uint64_t offset = (std::uint64_t { runFirst } + 1) * m_sectorSize;
        std::uint64_t length = runLength * m_sectorSize;
        if (offset + length > m_source.size()) // a short last sector reads as zeros
            length = m_source.size() - offset;
        std::memset(out.data() + runStart * m_sectorSize, 0, runLength * m_sectorSize);
        return m_source.readAt(
            offset, out.data() + runStart * m_sectorSize, static_cast<std::size_t>(length));
    };
    for (std::uint64_t i = 0; i < needed; ++i) {
        if (sector > kMaxRegularSector)
            return QStringLiteral("%1: chain ends after %2 of %3 bytes")
                .arg(what)
                .arg(i * m_sectorSize)
                .arg(size);
        if (sector >= m_sectorCount || sector >= m_fat.size())
            return QStringLiteral("%1: chain points outside the file (sector %2)").arg(what).arg(sector);
        if (seen[sector])
            return QStringLiteral("%1: chain loops at sector %2").arg(what).arg(sector);
        seen[sector] = true;
        // E.g. the chain 5, 6, 7, 12 is read as one run of three sectors starting at 5, then one
        // at 12.
        if (runLength > 0 && sector == runFirst + runLength) {
            ++runLength;
        } else {
            if (!flush())
                return QStringLiteral("%1: read error").arg(what);
            runStart = i;
            runFirst = sector;
            runLength = 1;
        }
        // Each sector's FAT entry names the next sector of the chain.
        sector = m_fat[sector];
    }
    if (!flush())
        return QStringLiteral("%1: read error").arg(what);
    out.truncate(static_cast<qsizetype>(size));
    return {};
}

QString CompoundFile::readMiniChain(
    const QString& what, std::uint32_t start, std::uint64_t size, QByteArray& out) const
{
    out.clear();
    // The mini stream is read at most once, on the first small-stream request, and its data or its
    // error is kept for every later call.
    if (!m_miniStreamRead && m_miniStreamError.isEmpty()) {
        m_miniStreamRead = true;
        const Entry* root = nullptr;
        for (const Entry& e : m_entries) {
            if (e.type == 5) {
                root = &e;
                break;
            }
        }
        // The root entry's start and size describe the mini stream itself; a root whose start is a
        // marker leaves it empty, so any non-empty small stream fails the size check.
        if (!root)
            m_miniStreamError = QStringLiteral("no root entry");
        else if (root->start <= kMaxRegularSector)
            m_miniStreamError
                = readChain(QStringLiteral("mini stream"), root->start, root->size, m_miniStreamData);
    }
    if (!m_miniStreamError.isEmpty())
        return QStringLiteral("%1: %2").arg(what, m_miniStreamError);
    const auto miniSectors = static_cast<std::uint64_t>(m_miniStreamData.size()) / kMiniSectorSize;
    if (size > static_cast<std::uint64_t>(m_miniStreamData.size()))
        return QStringLiteral("%1: size %2 exceeds the mini stream").arg(what).arg(size);
    // E.g. a 100-byte stream needs two mini sectors, the second giving 36 bytes.
    const std::uint64_t needed = (size + kMiniSectorSize - 1) / kMiniSectorSize;
    out.resize(static_cast<qsizetype>(size));
    std::vector<bool> seen(miniSectors, false);
    std::uint32_t sector = start;
    for (std::uint64_t i = 0; i < needed; ++i) {
        if (sector > kMaxRegularSector)
            return QStringLiteral("%1: mini chain ends after %2 of %3 bytes")
                .arg(what)
                .arg(i * kMiniSectorSize)
                .arg(size);
        // Both bounds are checked: the sector must lie inside the loaded mini stream and have a
        // mini FAT entry.
        if (sector >= miniSectors || sector >= m_miniFat.size())
            return QStringLiteral("%1: mini chain points outside the mini stream (sector %2)")
                .arg(what)
                .arg(sector);
        if (seen[sector])
            return QStringLiteral("%1: mini chain loops at sector %2").arg(what).arg(sector);
        seen[sector] = true;
        const std::uint64_t at = i * kMiniSectorSize;
        const std::uint64_t length = std::min<std::uint64_t>(kMiniSectorSize, size - at);
        // Mini sector n lies at n * 64 inside the mini stream data.
        std::memcpy(out.data() + at,
            m_miniStreamData.constData() + std::uint64_t { sector } * kMiniSectorSize, length);
        sector = m_miniFat[sector];
    }
    return {};
}

QString CompoundFile::openStream(const QString& name, Stream& out) const
{
    // The stream is reset first, so a failed open leaves no sectors or data from an earlier call.
    out = Stream {};
    if (!m_error.isEmpty())
        return m_error;
    const int index = findStream(name);
    if (index < 0)
        return QStringLiteral("stream %1 missing").arg(name);
    const Entry& entry = m_entries[static_cast<std::size_t>(index)];
    out.what = QStringLiteral("stream ") + entry.name;
    out.size = entry.size;
    // An empty stream needs no chain, so its start sector is never looked at.
    if (entry.size == 0)
        return {};
    // E.g. size 4095 with cutoff 4096 comes from the mini stream, copied whole into out.small;
    // larger streams keep only their sector list.
    if (entry.size < m_miniCutoff)
        return readMiniChain(out.what, entry.start, entry.size, out.small);
    if (entry.size > m_sectorCount * m_sectorSize)
        return QStringLiteral("%1: size %2 exceeds the file").arg(out.what).arg(entry.size);
    const std::uint64_t needed = (entry.size + m_sectorSize - 1) / m_sectorSize;
    out.sectors.reserve(static_cast<std::size_t>(needed));
    std::vector<bool> seen(m_sectorCount, false);
    std::uint32_t sector = entry.start;
    for (std::uint64_t i = 0; i < needed; ++i) {
        if (sector > kMaxRegularSector)
            return QStringLiteral("%1: chain ends after %2 of %3 bytes")
                .arg(out.what)
                .arg(i * m_sectorSize)
                .arg(entry.size);
        if (sector >= m_sectorCount || sector >= m_fat.size())
            return QStringLiteral("%1: chain points outside the file (sector %2)").arg(out.what).arg(sector);
        if (seen[sector])
            return QStringLiteral("%1: chain loops at sector %2").arg(out.what).arg(sector);
        seen[sector] = true;
        // The sector list lets readStreamAt seek to any offset without walking the FAT again.
        out.sectors.push_back(sector);
        sector = m_fat[sector];
    }
    return {};
}

// Consecutive sectors are read in one piece; a short last sector of the file reads as zeros.
QString CompoundFile::readStreamAt(
    const Stream& stream, std::uint64_t offset, std::size_t length, char* out) const
{
    // Written so that offset + length cannot overflow, as in ByteSource::readAt.
    if (offset > stream.size || length > stream.size - offset)
        return QStringLiteral("%1: %2 bytes at %3 lie past its end").arg(stream.what).arg(length).arg(offset);
    if (length == 0)
        return {};
    // An empty sector list means a mini-stream stream held in memory.
    if (stream.sectors.empty()) {
        std::memcpy(out, stream.small.constData() + offset, length);
        return {};
    }
    // E.g. offset 1300 with 512-byte sectors starts in stream sector 2 at byte 276.
    std::uint64_t index = offset / m_sectorSize;
    std::uint64_t within = offset % m_sectorSize;
    while (length > 0) {
        // The run of consecutive sectors starting at this one.
        std::uint64_t run = 1;
        // The run grows while the next sector follows on in the file and the bytes covered so far
        // are still short of length.
        while (index + run < stream.sectors.size()
            && stream.sectors[index + run] == stream.sectors[index] + run
            && (run * m_sectorSize - within) < length)
            ++run;
        const std::size_t take
            = static_cast<std::size_t>(std::min<std::uint64_t>(run * m_sectorSize - within, length));
        const std::uint64_t at = (std::uint64_t { stream.sectors[index] } + 1) * m_sectorSize + within;
        const std::uint64_t present
            = at < m_source.size() ? std::min<std::uint64_t>(take, m_source.size() - at) : 0;
        if (present < take)
            std::memset(out + present, 0, take - present);
        if (present > 0 && !m_source.readAt(at, out, static_cast<std::size_t>(present)))
            return QStringLiteral("%1: read error").arg(stream.what);
        out += take;
        length -= take;
        index += run;
        // Only the first run starts inside a sector; later runs start at a sector boundary.
        within = 0;
    }
    return {};
}

} // namespace lexomira::documents
