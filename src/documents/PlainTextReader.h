// The reader of plain text saved under a Word name: UTF-8, UTF-16 with a byte order mark,
// else Windows-1252.
#pragma once

#include "documents/DocumentReader.h"

#include <cstddef>
#include <cstdint>

namespace lexomira::documents {

class ByteSource;

struct PlainTextLimits {
    static constexpr std::uint64_t kMaxFileSize = std::uint64_t{128} * 1024 * 1024;  // bytes
};

// Each line (ended by CR LF, LF or CR) becomes a paragraph ending with 13. A UTF-16 file that starts
// with markup goes to the markup readers, unless `mayBeMarkup` is false (they sent it here).
DocumentText readPlainTextDocument(const ByteSource& source, bool mayBeMarkup = true);

}  // namespace lexomira::documents
