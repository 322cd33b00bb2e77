#include "documents/plain/PlainTextReader.h"
#include "documents/text/WordTextMarks.h"

#include "documents/container/ByteSource.h"
#include "documents/text/CodePages.h"
#include "documents/text/Utf8.h"
#include "documents/text/WordTextBuilder.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace lexomira::documents {

namespace {

// Collects code units, turning every line end (CR LF, LF or CR) into a paragraph mark. Sized up
// front: no input gives more code units than it has bytes.
class LineText {
public:
    explicit LineText(std::size_t capacity) { m_text.reserve(capacity + 1); }
    void add(char16_t c)
    {
        if (c == u'\n' && m_afterCr) {
            m_afterCr = false;
            return;
        }
        m_afterCr = c == u'\r';
        if (c == 0)
            return; // not text
        m_text.append(c == u'\n' ? kParagraphMark : c);
    }
    QString finish() { return m_text.finish(); }
    const WordTextBuilder& text() const { return m_text; }

private:
    WordTextBuilder m_text;
    bool m_afterCr = false;
};

void decodeUtf16(const QByteArray& bytes, bool bigEndian, LineText& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype units = bytes.size() / 2; // a last odd byte is no character
    for (qsizetype i = 0; i < units; ++i) {
        const auto c = static_cast<char16_t>(
            bigEndian ? (p[2 * i] << 8) | p[2 * i + 1] : (p[2 * i + 1] << 8) | p[2 * i]);
        out.add(c);
    }
}

void decodeUtf8(const QByteArray& bytes, LineText& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    char16_t units[2];
    while (p < end) {
        const char16_t* last = utf8::putUtf16(utf8::next(p, end), units);
        for (const char16_t* u = units; u != last; ++u)
            out.add(*u);
    }
}

void decodeWindows1252(const QByteArray& bytes, LineText& out)
{
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        out.add(fromWindows1252(c));
    }
}

} // namespace

DocumentText readPlainTextDocument(const ByteSource& source)
{
    if (source.size() > PlainTextLimits::kMaxFileSize)
        return DocumentText::error(ReadFailure::Damaged,
            QStringLiteral("plain text file larger than %1 bytes, the limit")
                .arg(PlainTextLimits::kMaxFileSize));
    QByteArray bytes(static_cast<qsizetype>(source.size()), Qt::Uninitialized);
    if (!source.readAt(0, bytes.data(), static_cast<std::size_t>(bytes.size())))
        return DocumentText::error(ReadFailure::Unreadable, QStringLiteral("read error"));

    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    const bool bigEndian = bytes.startsWith("\xFE\xFF");
    LineText text(static_cast<std::size_t>(bytes.size()));
    if (utf16) {
        bytes.remove(0, 2);
        decodeUtf16(bytes, bigEndian, text);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
        decodeUtf8(bytes, text); // declared UTF-8: a broken sequence becomes U+FFFD
    } else if (utf8::isValid(bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
        decodeUtf8(bytes, text);
    } else {
        decodeWindows1252(bytes, text);
    }
    if (text.text().overLimit())
        return DocumentText::error(
            ReadFailure::Damaged, QStringLiteral("plain ") + text.text().limitMessage());
    return DocumentText::success(text.finish());
}

} // namespace lexomira::documents
