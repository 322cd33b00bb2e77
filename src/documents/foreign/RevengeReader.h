// The reader of other word processors' formats, through the import libraries made for them:
// libwpd (WordPerfect), libwps (Works, Windows Write, Word for DOS and other DOS/Windows word
// processors) and libmwaw (old Macintosh word processors), all on librevenge. Read in the process,
// from memory, behind the same limits as the other readers.
#pragma once

#include "documents/DocumentReader.h"

#include <cstddef>
#include <cstdint>

class QString;

namespace lexomira::documents {

class ByteSource;

struct RevengeLimits {
    // The whole file is held in memory (twice for a moment): larger ones are refused unread.
    static constexpr std::uint64_t kMaxFileSize = std::uint64_t { 64 } * 1024 * 1024; // bytes
};

// The libraries a candidate is offered to, in this order.
enum RevengeLibrary : unsigned {
    kWordPerfectLibrary = 1, // libwpd
    kWorksLibrary = 2, // libwps
    kMacintoshLibrary = 4, // libmwaw
};

// Reads `source`, which a signature says is `what` (e.g. "WordPerfect document"), through the first
// of `libraries` that confirms the format. A format none of them confirms gives
// DocumentText::unknownFormat (an outside converter may still read it); one a library confirms
// but cannot parse is damaged, and an encrypted one password-protected. Formats that are not
// word processing (a Works spreadsheet, a Macintosh drawing) are refused by name.
DocumentText readRevengeDocument(const ByteSource& source, const QString& what, unsigned libraries);

} // namespace lexomira::documents
