// The reader of web pages saved under a Word name (Word's own "Web Page" .doc/.htm files and others),
// through libxml2's forgiving HTML parser: block elements end paragraphs, table cells and rows end
// as in Word's text, the head, scripts and styles are left out, and Word's markers for content it
// writes only for browsers (list numbers, footnote lists, placeholder spaces) are honoured.
#pragma once

#include "documents/DocumentReader.h"

namespace lexomira::documents {

class ByteSource;

struct HtmlLimits {
    static constexpr std::size_t kMaxDepth = 100000; // open elements
};

DocumentText readHtmlDocument(const ByteSource& source);

} // namespace lexomira::documents
