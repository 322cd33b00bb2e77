// The reader of plain text saved under a Word name: UTF-8, UTF-16 with a byte order mark,
// else Windows-1252.
#pragma once

#include "documents/DocumentReader.h"

#include <cstddef>
#include <cstdint>

namespace lexomira::documents {

class ByteSource;

struct PlainTextLimits {
    static constexpr std::uint64_t kMaxFileSize = std::uint64_t { 128 } * 1024 * 1024; // bytes
};

// Each line (ended by CR LF, LF or CR) becomes a paragraph ending with 13. Whether a file is text
// at all, or markup (in UTF-16 too), is decided by the format detection.
DocumentText readPlainTextDocument(const ByteSource& source);

} // namespace lexomira::documents
