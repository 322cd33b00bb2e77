// Small helpers the reader tests share: reading bytes held in memory, spelling out control
// characters in failure messages, and checking a failure.
#pragma once

#include "documents/DocumentReader.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace lexomira::test {

inline DocumentText readBytes(const QByteArray& bytes)
{
    return readDocumentBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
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
