// The results as an .xlsx workbook (libxlsxwriter, constant memory): a bold, frozen header row
// "Results", " Word Count", "Frequency", then list row r on sheet row r + 1; an unchecked row leaves its
// sheet row empty. The phrase is always a text cell (never a formula, whatever it starts with), the
// word count and frequency are numbers, and the columns are as wide as their longest text.
#pragma once

#include "counting/PhraseTable.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexomira {

struct WorkbookOptions {
    // Rows a sheet holds, the header included; further rows continue on further sheets, each with
    // the header. A spreadsheet sheet holds 1,048,576.
    std::size_t rowsPerSheet = 1048576;
    const std::atomic<bool>* cancelled = nullptr; // checked between rows
    std::atomic<std::size_t>* rowsWritten = nullptr; // how far the rows are, for another thread to show
    bool withRange = false; // a fourth column "Range" (the table must have ranges)
};

struct WorkbookOutcome {
    enum class Step { Create, Cell, Close };
    struct Failure {
        Step step;
        QString reason;
    };
    std::optional<Failure> failure;
    bool cancelled = false;
    std::size_t cutPhrases = 0; // phrases longer than a cell holds, cut at its limit
    std::size_t sheets = 0;
};

// The most characters (UTF-16 code units) a spreadsheet cell holds.
inline constexpr std::size_t kCellTextLimit = 32767;

// Writes the table's rows to a workbook at path (replacing whatever is there); `checked` empty means
// every row.
WorkbookOutcome writeWorkbook(const PhraseTable& table, const std::vector<bool>& checked, const QString& path,
    const WorkbookOptions& options = {});

// The text of a string cell as the file holds it before control characters are escaped: a literal
// "_xHHHH_" is itself escaped ("_x005F_xHHHH_"), so that a reader does not take it for an escape, and
// the non-characters U+FFFE and U+FFFF, which XML cannot hold, become "_xFFFE_" and "_xFFFF_".
std::string cellTextForFile(std::string text);
// True when cellTextForFile would change text.
bool needsCellEscapes(std::string_view text);

} // namespace lexomira
