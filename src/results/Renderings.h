// The renderings of the result rows: tab-separated, CSV, JSON, and the aligned text of checked rows that
// the clipboard copy and `lexomira-count --format aligned` share. All write UTF-8 to a sink in chunks.
#pragma once

#include "counting/PhraseTable.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace lexomira {

using Utf8Sink = std::function<void(std::string_view)>;

// Header "phrase<TAB>words<TAB>frequency", then one line per row, LF line ends, no leading space.
void writeTsv(const PhraseTable& table, const Utf8Sink& sink);
// The same columns with a header, RFC 4180 quoting, CRLF line ends.
void writeCsv(const PhraseTable& table, const Utf8Sink& sink);
// {"documents": n, "rows": [{"phrase": "...", "words": n, "frequency": n}, ...]} and a line end.
void writeJson(const PhraseTable& table, std::size_t documents, const Utf8Sink& sink);
// The same three, where withRange (for a table with ranges) adds a last column "range" (in JSON a
// last key "range" in each row).
void writeTsv(const PhraseTable& table, const Utf8Sink& sink, bool withRange);
void writeCsv(const PhraseTable& table, const Utf8Sink& sink, bool withRange);
void writeJson(const PhraseTable& table, std::size_t documents, const Utf8Sink& sink, bool withRange);

// How many of a table's rows a long writing has gone through, for another thread to show.
using RowsProgress = std::atomic<std::size_t>;

// The results text file: every row's phrase with its leading space, one per line, CRLF line ends, no
// header; nothing at all for a table without rows.
void writePhraseLines(const PhraseTable& table, const Utf8Sink& sink, RowsProgress* progress = nullptr);

// The checked rows as aligned columns: each cell padded with spaces to its column's widest cell over all
// rows (checked or not, in UTF-16 code units), cells joined by tabs, trailing spaces of the line removed,
// every line ending in CRLF; the phrase cell begins with a space. `checked` empty means every row.
// Writes nothing and returns false when the table has no rows.
bool writeCheckedRows(const PhraseTable& table, const std::vector<bool>& checked, const Utf8Sink& sink);

// The same as one text: no text at all for a table without rows, the empty string when none is checked.
std::optional<QString> renderCheckedRows(
    const PhraseTable& table, const std::vector<bool>& checked, RowsProgress* progress = nullptr);

} // namespace lexomira
