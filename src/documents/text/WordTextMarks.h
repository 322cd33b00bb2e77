// The control characters of Word's document text, which every reader emits the same way.
#pragma once

namespace lexomira::documents {

constexpr char16_t kParagraphMark = 13; // ends every paragraph
constexpr char16_t kCellMark = 7; // follows the paragraph mark at the end of a cell or row
constexpr char16_t kTab = 9;
constexpr char16_t kLineBreak = 11;
constexpr char16_t kPageBreak = 12;
constexpr char16_t kColumnBreak = 14;
constexpr char16_t kNonBreakingHyphen = 30;
constexpr char16_t kOptionalHyphen = 31;

} // namespace lexomira::documents
