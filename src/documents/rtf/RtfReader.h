// The reader of RTF documents: the body text, with the destinations that are not body text skipped.
#pragma once

#include "documents/DocumentReader.h"

#include <cstdint>

namespace lexomira::documents {

class ByteSource;

struct RtfLimits {
    // Refused unread past this size, as plain text is; larger than plain text's limit, since RTF
    // holds its pictures as hexadecimal text.
    static constexpr std::uint64_t kMaxFileSize = std::uint64_t { 512 } * 1024 * 1024; // bytes
};

// `source` starts with "{\rtf". Read in one pass with the groups on a stack of their own: groups
// nested deeper than 10,000 levels, \binN data past the end of the file and a file that ends
// inside a destination that is not body text are damage; closing braces missing at the end of
// body text are forgiven (simple writers often leave them out, and the text read is whole).
DocumentText readRtfDocument(const ByteSource& source);

} // namespace lexomira::documents
