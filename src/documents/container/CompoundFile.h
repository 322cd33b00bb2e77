// An OLE2 compound file (MS-CFB): its directory, enough to tell an encrypted OOXML package from a
// Word 97-2003 document, and its streams, which the binary readers read from.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace lexomira::documents {

class ByteSource;

constexpr unsigned char kCompoundFileSignature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };

struct CompoundFileDirectory {
    QStringList names; // every storage and stream name, in directory order
    QString error; // non-empty when the structure is broken: what and where

    bool ok() const { return error.isEmpty(); }
    bool contains(const QString& name) const { return names.contains(name, Qt::CaseInsensitive); }
};

// The whole structure, kept open to read streams from. Every sector and mini-sector chain is
// checked for cycles and for sectors outside the file, every stream size against the file.
class CompoundFile {
public:
    explicit CompoundFile(const ByteSource& source);

    // Empty when the header, FAT and directory are sound; otherwise what is broken and where.
    const QString& error() const { return m_error; }
    const QStringList& names() const { return m_names; }
    // Whether the root storage holds a stream of that name (compared without case, as the format does).
    bool hasStream(const QString& name) const { return findStream(name) >= 0; }

    // One stream of the root storage, its chain walked and checked once, to read parts of it from.
    struct Stream {
        std::uint64_t size = 0;
        QString what; // "stream WordDocument", for errors
        std::vector<std::uint32_t> sectors; // the chain of a stream in regular sectors
        QByteArray small; // the bytes of a stream held in the mini stream
    };
    // Finds a stream and checks its chain without reading it; an empty string, or what is broken
    // ("stream X: ...").
    QString openStream(const QString& name, Stream& out) const;
    // Reads `length` bytes at `offset` of an opened stream; an empty string, or what is broken.
    QString readStreamAt(const Stream& stream, std::uint64_t offset, std::size_t length, char* out) const;

private:
    struct Entry {
        QString name;
        unsigned type = 0; // 1 storage, 2 stream, 5 root
        std::uint32_t start = 0;
        std::uint64_t size = 0;
        std::uint32_t left = 0xFFFFFFFF, right = 0xFFFFFFFF, child = 0xFFFFFFFF; // the red-black tree
    };

    QString readHeader();
    QString readFat();
    QString readDirectory();
    QString readMiniFat();
    void findRootStreams();
    bool readSector(std::uint32_t sector, std::vector<unsigned char>& out) const;
    int findStream(const QString& name) const;
    QString readChain(const QString& what, std::uint32_t start, std::uint64_t size, QByteArray& out) const;
    QString readMiniChain(
        const QString& what, std::uint32_t start, std::uint64_t size, QByteArray& out) const;

    const ByteSource& m_source;
    QString m_error;
    QStringList m_names;
    std::vector<Entry> m_entries; // in directory order, unused slots included
    std::vector<std::uint32_t> m_rootStreams; // the streams directly in the root storage
    std::array<unsigned char, 512> m_header {};
    std::size_t m_sectorSize = 512;
    std::uint64_t m_sectorCount = 0;
    std::uint32_t m_miniCutoff = 4096;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    // The root entry's stream, which holds the small streams: read on the first request for one.
    mutable bool m_miniStreamRead = false;
    mutable QString m_miniStreamError;
    mutable QByteArray m_miniStreamData;
};

} // namespace lexomira::documents
