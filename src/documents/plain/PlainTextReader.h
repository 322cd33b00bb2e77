// The reader of plain text saved under a Word name: UTF-8, UTF-16 with a byte order mark,
// else Windows-1252.
#pragma once

#include "documents/DocumentReader.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lexomira::documents {

class ByteSource;

struct PlainTextLimits {
    static constexpr std::uint64_t kMaxFileSize = std::uint64_t { 128 } * 1024 * 1024; // bytes
};

// Each line (ended by CR LF, LF or CR) becomes a paragraph ending with 13. Whether a file is text
// at all, or markup (in UTF-16 too), is decided by the format detection.
DocumentText readPlainTextDocument(const ByteSource& source);

// Reads the next bytes into buffer: the number read, 0 at the end, -1 on a failure.
using PieceReader = std::function<std::int64_t(char* buffer, std::size_t capacity)>;

struct PlainTextPieces {
    DocumentText text;
    bool overLimit = false; // refused for passing maxLength
};

// The same text read piece by piece, never held whole as bytes: `open` starts the reading from the
// first byte (again when bytes taken for UTF-8 turn out not to be), an empty function when it cannot.
// At most maxLength code units are built; a text that passes them is refused as soon as it does.
// `sizeHint`, the bytes there are said to be, reserves room (touched only as it is filled).
PlainTextPieces readPlainTextPieces(
    const std::function<PieceReader()>& open, std::size_t maxLength, std::size_t sizeHint = 0);

} // namespace lexomira::documents
