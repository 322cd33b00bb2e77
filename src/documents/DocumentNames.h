// The file names the readers are made for, by extension, as the folder scan and the open dialog
// offer them. The readers themselves choose the format by content, so any file may still be read.
#pragma once

#include <array>
#include <string_view>

namespace lexomira::documents {

// Word's own documents: every extension that begins with "doc" (.doc, .docx, .docm and the like).
inline constexpr std::u16string_view kWordExtensionStart = u"doc";
// The other formats the readers are made for: RTF, and OpenDocument text as package, template and
// flat file.
inline constexpr std::array<std::u16string_view, 4> kOtherDocumentExtensions { u"rtf", u"odt", u"ott",
    u"fodt" };

} // namespace lexomira::documents
