// The reader of single-file web pages (MHTML, Word's "Single File Web Page" saved under a Word
// name): the first text/html part of the multipart/related message, decoded from
// quoted-printable or base64, read as an HTML page.
#pragma once

#include "documents/DocumentReader.h"

#include <QByteArray>

#include <cstdint>

namespace lexomira::documents {

class ByteSource;

struct WebArchiveLimits {
    static constexpr std::uint64_t kMaxFileSize = std::uint64_t { 128 } * 1024 * 1024; // bytes
};

// Whether the start of a file is the header of a MIME message (MIME-Version or a multipart Content-Type).
bool looksLikeWebArchive(const QByteArray& head);

DocumentText readWebArchive(const ByteSource& source);

} // namespace lexomira::documents
