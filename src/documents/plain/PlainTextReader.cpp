#include "documents/plain/PlainTextReader.h"
#include "documents/text/WordTextMarks.h"

#include "documents/container/ByteSource.h"
#include "documents/text/Windows1252.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace lexomira::documents {

namespace {

// The length of the well-formed UTF-8 sequence at p (shortest form, no surrogates), 0 if none.
int utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned c = p[0];
    if (c < 0x80)
        return 1;
    const int n = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (n == 0 || end - p < n)
        return 0;
    for (int i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    if (n == 3 && ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0)))
        return 0;  // overlong, or a surrogate
    if (n == 4 && ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90)))
        return 0;  // overlong, or beyond U+10FFFF
    return n;
}

bool isValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = utf8SequenceLength(p, end);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

// Collects code units, turning every line end (CR LF, LF or CR) into a paragraph mark. Sized up
// front: no input gives more code units than it has bytes.
class LineText {
public:
    explicit LineText(std::size_t capacity) : m_text(capacity + 1, u'\0') {}
    void add(char16_t c)
    {
        if (c == u'\n' && m_afterCr) {
            m_afterCr = false;
            return;
        }
        m_afterCr = c == u'\r';
        if (c == 0)
            return;  // not text
        if (m_size == m_text.size())
            m_text.resize(m_text.size() * 2);
        m_text[m_size++] = c == u'\n' ? kParagraphMark : c;
    }
    std::u16string finish()
    {
        m_text.resize(m_size);
        if (!m_text.empty() && m_text.back() != kParagraphMark)
            m_text.push_back(kParagraphMark);
        return std::move(m_text);
    }
    std::size_t size() const { return m_size; }

private:
    std::u16string m_text;
    std::size_t m_size = 0;
    bool m_afterCr = false;
};

void decodeUtf16(const QByteArray& bytes, bool bigEndian, LineText& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype units = bytes.size() / 2;  // a last odd byte is no character
    for (qsizetype i = 0; i < units; ++i) {
        const auto c = static_cast<char16_t>(bigEndian ? (p[2 * i] << 8) | p[2 * i + 1] : (p[2 * i + 1] << 8) | p[2 * i]);
        out.add(c);
    }
}

void decodeUtf8(const QByteArray& bytes, LineText& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            out.add(*p++);
            continue;
        }
        const int n = utf8SequenceLength(p, end);
        if (n == 0) {
            out.add(u'\uFFFD');
            ++p;
            continue;
        }
        char32_t code = n == 1 ? p[0] : p[0] & (0xFF >> (n + 1));
        for (int i = 1; i < n; ++i)
            code = (code << 6) | (p[i] & 0x3F);
        if (code < 0x10000) {
            out.add(static_cast<char16_t>(code));
        } else {
            out.add(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.add(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
        p += n;
    }
}

void decodeWindows1252(const QByteArray& bytes, LineText& out)
{
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        out.add(fromWindows1252(c));
    }
}

}  // namespace

DocumentText readPlainTextDocument(const ByteSource& source)
{
    if (source.size() > PlainTextLimits::kMaxFileSize)
        return DocumentText::error(ReadFailure::Damaged, QStringLiteral("plain text file larger than %1 bytes, the limit")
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
        decodeUtf8(bytes, text);  // declared UTF-8: a broken sequence becomes U+FFFD
    } else if (isValidUtf8(bytes)) {
        decodeUtf8(bytes, text);
    } else {
        decodeWindows1252(bytes, text);
    }
    if (text.size() > PlainTextLimits::kMaxTextLength)
        return DocumentText::error(ReadFailure::Damaged, QStringLiteral("plain text longer than %1 characters, the limit")
                                                             .arg(PlainTextLimits::kMaxTextLength));
    const std::u16string result = text.finish();
    return DocumentText::success(QString(reinterpret_cast<const QChar*>(result.data()), static_cast<qsizetype>(result.size())));
}

}  // namespace lexomira::documents
