/*
 * Pulls the HTML page out of a MIME message (MHTML) and passes it to the HTML reader.
 * readWebArchive loads the whole file, reads the top header block, and takes the body directly
 * when the message itself is text/html. Otherwise it walks the parts between boundary delimiters
 * until it finds the first text/html part. The transfer encoding named in the chosen headers then
 * selects quoted-printable or base64 decoding before readHtmlDocument parses the bytes from
 * memory.
 */
#include "documents/html/WebArchiveReader.h"

#include "documents/container/ByteSource.h"
#include "documents/html/HtmlReader.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace lexomira::documents {

namespace {

// The header block of a message or part (up to the first empty line), folded lines joined, and
// the offset just past it; lower-cased names are compared by the callers.
QByteArray headerBlock(const QByteArray& bytes, qsizetype from, qsizetype* bodyStart)
{
    qsizetype end = bytes.indexOf("\n\r\n", from);
    const qsizetype lf = bytes.indexOf("\n\n", from);
    qsizetype skip = 3;
    // The earlier of "\n\r\n" and "\n\n" ends the block; skip is the length of the blank-line
    // sequence that is stepped over.
    if (end < 0 || (lf >= 0 && lf < end)) {
        end = lf;
        skip = 2;
    }
    // Without a blank line, everything is header and the body is empty.
    if (end < 0) {
        *bodyStart = bytes.size();
        end = bytes.size();
        skip = 0;
    } else {
        *bodyStart = end + skip;
    }
    QByteArray block = bytes.mid(from, end - from);
    // Folded lines are joined: a line break followed by a space or tab becomes one space.
    block.replace("\r\n", "\n");
    block.replace("\n ", " ");
    block.replace("\n\t", " ");
    return block;
}

// The value of one header ("content-type"), empty when absent.
QByteArray headerValue(const QByteArray& block, const QByteArray& name)
{
    for (const QByteArray& line : block.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // The first line whose lower-cased name matches is used, so callers pass the name in lower
        // case.
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// A parameter of a header value: boundary="x" or boundary=x.
QByteArray parameter(const QByteArray& value, const QByteArray& name)
{
    const QByteArray lower = value.toLower();
    // Searched lower-cased but cut from the original value, so the boundary keeps its case.
    qsizetype at = lower.indexOf(name + '=');
    if (at < 0)
        return {};
    at += name.size() + 1;
    if (at < value.size() && value[at] == '"') {
        const qsizetype close = value.indexOf('"', at + 1);
        // A quote with no closing quote takes the rest of the value.
        return value.mid(at + 1, close < 0 ? -1 : close - at - 1);
    }
    qsizetype end = at;
    while (end < value.size() && value[end] != ';' && value[end] != ' ' && value[end] != '\t')
        ++end;
    return value.mid(at, end - at);
}

int hexDigit(char c)
{
    return c >= '0' && c <= '9' ? c - '0'
        : c >= 'A' && c <= 'F'  ? c - 'A' + 10
        : c >= 'a' && c <= 'f'  ? c - 'a' + 10
                                : -1;
}

QByteArray decodeQuotedPrintable(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '=') {
            out.append(c);
            continue;
        }
        // "=" at a line end is a soft break and is removed; "=41" becomes 'A'; any other "=" is
        // kept as it stands.
        if (i + 1 < in.size() && in[i + 1] == '\n') {
            i += 1; // soft line break
        } else if (i + 2 < in.size() && in[i + 1] == '\r' && in[i + 2] == '\n') {
            i += 2;
        } else if (i + 2 < in.size() && hexDigit(in[i + 1]) >= 0 && hexDigit(in[i + 2]) >= 0) {
            out.append(static_cast<char>(hexDigit(in[i + 1]) * 16 + hexDigit(in[i + 2])));
            i += 2;
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

bool looksLikeWebArchive(const QByteArray& head)
{
    // Only the first 1024 bytes are examined, case-insensitively.
    const QByteArray lower = head.left(1024).toLower();
    return lower.startsWith("mime-version:")
        || (lower.startsWith("content-type:") && lower.contains("multipart/"))
        || (lower.startsWith("from:") && lower.contains("\nmime-version:")
            && lower.contains("multipart/related"));
}

DocumentText readWebArchive(const ByteSource& source)
{
    // Checked before the whole file is allocated in memory.
    if (source.size() > WebArchiveLimits::kMaxFileSize)
        return DocumentText::error(ReadFailure::Damaged,
            QStringLiteral("web archive larger than %1 bytes, the limit")
                .arg(WebArchiveLimits::kMaxFileSize));
    QByteArray bytes(static_cast<qsizetype>(source.size()), Qt::Uninitialized);
    if (!source.readAt(0, bytes.data(), static_cast<std::size_t>(bytes.size())))
        return DocumentText::error(ReadFailure::Unreadable, QStringLiteral("read error"));

    qsizetype at = 0;
    const QByteArray header = headerBlock(bytes, 0, &at);
    const QByteArray type = headerValue(header, "content-type");
    const QByteArray boundary = parameter(type, "boundary");
    QByteArray html;
    QByteArray encoding;
    if (type.toLower().startsWith("text/html")) {
        html = bytes.mid(at);
        encoding = headerValue(header, "content-transfer-encoding").toLower();
    } else if (!boundary.isEmpty()) {
        // The leading newline ties the delimiter to the start of a line. Searching from one byte
        // before the body also finds a delimiter on the body's first line.
        const QByteArray delimiter = "\n--" + boundary;
        for (qsizetype part = bytes.indexOf(delimiter, at > 0 ? at - 1 : 0); part >= 0 && html.isEmpty();) {
            const qsizetype lineEnd = bytes.indexOf('\n', part + delimiter.size());
            // "--" straight after the boundary marks the closing delimiter, so no parts follow.
            if (lineEnd < 0 || bytes.mid(part + delimiter.size(), 2) == "--")
                break;
            qsizetype body = 0;
            const QByteArray partHeader = headerBlock(bytes, lineEnd + 1, &body);
            const qsizetype next = bytes.indexOf(delimiter, body);
            // Only the first text/html part with content is taken; an empty one leaves html empty
            // and the walk goes on.
            if (headerValue(partHeader, "content-type").toLower().startsWith("text/html")) {
                html = bytes.mid(body, next < 0 ? -1 : next - body);
                encoding = headerValue(partHeader, "content-transfer-encoding").toLower();
            }
            part = next;
        }
    }
    if (html.isEmpty())
        return DocumentText::error(ReadFailure::UnsupportedFormat,
            QStringLiteral("MIME message (web archive) without an HTML page"));
    if (encoding == "quoted-printable")
        html = decodeQuotedPrintable(html);
    else if (encoding == "base64")
        html = QByteArray::fromBase64(html);
    return readHtmlDocument(MemoryByteSource(html.constData(), static_cast<std::size_t>(html.size())));
}

} // namespace lexomira::documents
