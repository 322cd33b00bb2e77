// Small helpers the reader tests share: reading bytes held in memory or from a large sparse
// source, spelling out control characters in failure messages, and checking a failure.
#pragma once

#include "documents/DefaultDocumentReader.h"
#include "documents/FormatDetection.h"
#include "documents/container/ByteSource.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <map>

namespace lexomira::test {

inline DocumentText readBytes(const QByteArray& bytes)
{
    return readDocumentBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A file of any size that costs no memory: zeros, except for the bytes written into it. Counts
// the bytes read from it, to show what a reader reads.
class SparseSource final : public documents::ByteSource {
public:
    explicit SparseSource(std::uint64_t size)
        : m_size(size)
    {
    }
    void write(std::uint64_t offset, const QByteArray& bytes) { m_written[offset] = bytes; }
    std::uint64_t bytesRead() const { return m_read; }

    std::uint64_t size() const override { return m_size; }
    bool readAt(std::uint64_t offset, void* destination, std::size_t length) const override
    {
        if (offset > m_size || length > m_size - offset)
            return false;
        m_read += length;
        auto* out = static_cast<char*>(destination);
        std::memset(out, 0, length);
        for (const auto& [at, bytes] : m_written) {
            const std::uint64_t end = at + static_cast<std::uint64_t>(bytes.size());
            const std::uint64_t from = std::max(at, offset), to = std::min(end, offset + length);
            if (from < to)
                std::memcpy(out + (from - offset), bytes.constData() + (from - at), to - from);
        }
        return true;
    }

private:
    std::uint64_t m_size;
    std::map<std::uint64_t, QByteArray> m_written;
    mutable std::uint64_t m_read = 0;
};

inline DocumentText readSource(const documents::ByteSource& source)
{
    return documents::readDocumentFromSource(source);
}

// The text with every character outside printable ASCII written as \xNN.
inline QString visible(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c.unicode() < 32 || c.unicode() > 0x7E)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// A failure of the given kind whose detail holds `detailPart`, and no text.
inline void expectFailure(const DocumentText& result, ReadFailure failure, const char* detailPart)
{
    EXPECT_EQ(static_cast<int>(result.failure), static_cast<int>(failure)) << result.reason().toStdString();
    EXPECT_TRUE(result.detail.contains(QString::fromUtf8(detailPart))) << result.reason().toStdString();
    EXPECT_TRUE(result.text.isEmpty());
}

} // namespace lexomira::test
