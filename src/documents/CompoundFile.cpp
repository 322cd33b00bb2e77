/*
 * Parses an MS-CFB file in three steps, each needing the one before. The header gives the sector
 * size, the FAT is assembled from the FAT sector lists in the header and the DIFAT chain, and the
 * directory chain is followed through that FAT to collect each used entry's name. The first step
 * that fails stops the run, and its message becomes the result's error. Sets of visited sectors
 * turn looping chains into errors.
 */
#include "documents/CompoundFile.h"

#include "documents/ByteSource.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lexomira::documents {

namespace {

// Sector numbers above this are end-of-chain or other special values, so every chain walk stops
// there.
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::size_t kHeaderSize = 512;
// 109 four-byte entries starting at 0x4C fill the 512-byte header exactly.
constexpr int kHeaderDifatEntries = 109;
constexpr std::size_t kDirectoryEntrySize = 128;

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

class Reader {
public:
    explicit Reader(const ByteSource& source) : m_source(source) {}

    CompoundFileDirectory run()
    {
        CompoundFileDirectory result;
        result.error = readHeader();
        if (result.error.isEmpty())
            result.error = readFat();
        if (result.error.isEmpty())
            result.error = readDirectory(result.names);
        return result;
    }

private:
    QString readHeader()
    {
        if (m_source.size() < kHeaderSize || !m_source.readAt(0, m_header.data(), kHeaderSize))
            return QStringLiteral("OLE2 compound file: header truncated");
        if (std::memcmp(m_header.data(), kCompoundFileSignature, 8) != 0)
            return QStringLiteral("OLE2 compound file: bad signature");
        // Shift 9 means 512-byte sectors, and 12 means 4096-byte ones.
        const unsigned shift = le16(&m_header[0x1E]);
        if (shift != 9 && shift != 12)
            return QStringLiteral("OLE2 compound file: invalid sector size (shift %1)").arg(shift);
        m_sectorSize = std::size_t{1} << shift;
        // The header takes the first sector's place, so sector i starts at (i + 1) * size. The
        // rest is rounded up: with 4096-byte sectors and 9096 bytes, (9096 - 4096 + 4095) / 4096 =
        // 2.
        m_sectorCount = (m_source.size() - std::min<std::uint64_t>(m_source.size(), m_sectorSize) + m_sectorSize - 1)
            / m_sectorSize;
        return {};
    }

    bool readSector(std::uint32_t sector, std::vector<unsigned char>& out) const
    {
        // out is sized even when the sector is refused. sector < m_sectorCount puts offset inside
        // the file, so available cannot wrap.
        out.resize(m_sectorSize);
        if (sector >= m_sectorCount)
            return false;
        const std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) * m_sectorSize;
        const std::uint64_t available = m_source.size() - offset;
        const std::size_t length = available < m_sectorSize ? static_cast<std::size_t>(available) : m_sectorSize;
        std::fill(out.begin(), out.end(), 0);  // a short last sector reads as zeros
        return m_source.readAt(offset, out.data(), length);
    }

    // Collects the FAT sector numbers from the header and the DIFAT chain, then the FAT itself.
    QString readFat()
    {
        const std::uint32_t fatSectors = le32(&m_header[0x2C]);
        // Bounds the claim by the file before it sizes fatSectorList and the FAT reserve.
        if (fatSectors > m_sectorCount)
            return QStringLiteral("OLE2 compound file: header claims %1 FAT sectors in a file of %2 sectors")
                .arg(fatSectors).arg(m_sectorCount);
        std::vector<std::uint32_t> fatSectorList;
        for (int i = 0; i < kHeaderDifatEntries && fatSectorList.size() < fatSectors; ++i)
            fatSectorList.push_back(le32(&m_header[0x4C + 4 * i]));

        std::uint32_t difat = le32(&m_header[0x44]);
        std::vector<bool> seen(m_sectorCount, false);
        std::vector<unsigned char> sector;
        // Each DIFAT sector holds this many FAT sector numbers and ends with the number of the
        // next DIFAT sector, which gives 127 for 512-byte sectors.
        const std::size_t perDifat = m_sectorSize / 4 - 1;
        // Stops once enough numbers are collected or the chain reaches an end marker; seen catches
        // a chain that loops.
        while (fatSectorList.size() < fatSectors && difat <= kMaxRegularSector) {
            if (difat >= m_sectorCount || seen[difat])
                return QStringLiteral("OLE2 compound file: DIFAT chain broken at sector %1").arg(difat);
            seen[difat] = true;
            if (!readSector(difat, sector))
                return QStringLiteral("OLE2 compound file: cannot read DIFAT sector %1").arg(difat);
            for (std::size_t i = 0; i < perDifat && fatSectorList.size() < fatSectors; ++i)
                fatSectorList.push_back(le32(&sector[4 * i]));
            difat = le32(&sector[4 * perDifat]);
        }
        if (fatSectorList.size() < fatSectors)
            return QStringLiteral("OLE2 compound file: DIFAT lists %1 of %2 FAT sectors")
                .arg(fatSectorList.size()).arg(fatSectors);

        m_fat.reserve(fatSectorList.size() * (m_sectorSize / 4));
        for (std::uint32_t fatSector : fatSectorList) {
            if (!readSector(fatSector, sector))
                return QStringLiteral("OLE2 compound file: FAT sector %1 outside the file").arg(fatSector);
            // Each FAT sector adds sectorSize / 4 entries, each being the next-sector link of the
            // sector with that index.
            for (std::size_t i = 0; i < m_sectorSize / 4; ++i)
                m_fat.push_back(le32(&sector[4 * i]));
        }
        return {};
    }

    QString readDirectory(QStringList& names)
    {
        std::uint32_t current = le32(&m_header[0x30]);
        std::vector<bool> seen(m_sectorCount, false);
        std::vector<unsigned char> sector;
        while (current <= kMaxRegularSector) {
            if (current >= m_sectorCount || seen[current])
                return QStringLiteral("OLE2 compound file: directory chain broken at sector %1").arg(current);
            seen[current] = true;
            if (!readSector(current, sector))
                return QStringLiteral("OLE2 compound file: cannot read directory sector %1").arg(current);
            for (std::size_t at = 0; at + kDirectoryEntrySize <= m_sectorSize; at += kDirectoryEntrySize) {
                const unsigned char* entry = &sector[at];
                const unsigned type = entry[0x42];
                const unsigned nameBytes = le16(&entry[0x40]);
                // Type 0 marks an unused entry; 64 bytes is at most 32 UTF-16 units including the
                // NUL.
                if (type == 0 || nameBytes < 2 || nameBytes > 64)
                    continue;
                QString name;
                // A nameBytes of 10 gives four letters, read as little-endian 16-bit units from
                // the start of the entry.
                for (unsigned i = 0; i < nameBytes / 2 - 1; ++i)  // the length counts the final NUL
                    name.append(QChar(le16(&entry[2 * i])));
                names.append(name);
            }
            // The FAT may cover fewer sectors than the file has, so the index is checked before
            // use.
            if (current >= m_fat.size())
                return QStringLiteral("OLE2 compound file: directory sector %1 has no FAT entry").arg(current);
            current = m_fat[current];
        }
        if (names.isEmpty())
            return QStringLiteral("OLE2 compound file: empty directory");
        return {};
    }

    const ByteSource& m_source;
    std::array<unsigned char, kHeaderSize> m_header{};
    std::size_t m_sectorSize = 512;
    std::uint64_t m_sectorCount = 0;
    std::vector<std::uint32_t> m_fat;
};

}  // namespace

CompoundFileDirectory readCompoundFileDirectory(const ByteSource& source)
{
    return Reader(source).run();
}

}  // namespace lexomira::documents
