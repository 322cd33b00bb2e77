#include "results/Workbook.h"

#include <QFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

namespace lexomira {
namespace {

constexpr std::array<const char*, 4> kHeaders = { "Results", " Word Count", "Frequency", "Range" };
constexpr double kWidestColumn = 255; // a spreadsheet's widest column, in characters

std::size_t decimalDigits(std::uint64_t value)
{
    std::size_t digits = 1;
    for (; value >= 10; value /= 10)
        ++digits;
    return digits;
}

bool isEscapeAt(const std::string& text, std::size_t at)
{
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return false;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

// UTF-16 code units of UTF-8 text: one per character, two for those beyond the basic plane.
std::size_t utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

// The phrase cell into text: the phrase with its leading space, cut at the cell limit without
// splitting a surrogate pair. Its length in UTF-16 code units; true in `cut` when it was cut.
std::size_t phraseCell(const PhraseTable& table, std::size_t row, std::string& text, bool& cut)
{
    text.assign(1, ' ');
    table.appendPhraseUtf8(row, text);
    const std::size_t length = utf16Length(text);
    cut = length > kCellTextLimit;
    if (!cut)
        return length;
    QString phrase = QString::fromStdString(text);
    qsizetype keep = qsizetype(kCellTextLimit);
    if (phrase.at(keep - 1).isHighSurrogate())
        --keep;
    phrase.truncate(keep);
    text = phrase.toStdString();
    return std::size_t(keep);
}

std::size_t codePoints(std::string_view utf8)
{
    return std::size_t(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Escapes a phrase cell for the file. The library limits the text it is given, escapes included, so a
// phrase near the limit is cut further until its escaped form fits; true when it was cut.
bool escapeWithinLimit(std::string& text)
{
    std::string escaped = cellTextForFile(text);
    bool cut = false;
    for (std::size_t excess; (excess = codePoints(escaped)) > kCellTextLimit;) {
        excess -= kCellTextLimit;
        std::size_t end = text.size();
        while (excess > 0 && end > 0) {
            --end;
            excess -= (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
        }
        text.resize(end);
        escaped = cellTextForFile(text);
        cut = true;
    }
    text = std::move(escaped);
    return cut;
}

struct WorkbookDeleter {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

// Writes the sheets one after the other; each column is made as wide as its longest text on that
// sheet, the header included.
class SheetWriter {
public:
    SheetWriter(lxw_workbook* workbook, lxw_format* bold, bool withRange)
        : m_workbook(workbook)
        , m_bold(bold)
        , m_columns(withRange ? 4 : 3)
    {
    }

    // Finishes the current sheet, if any, and starts a new one with its header row.
    lxw_error addSheet()
    {
        if (const lxw_error error = finishSheet())
            return error;
        m_sheet = workbook_add_worksheet(m_workbook, nullptr);
        if (!m_sheet)
            return LXW_ERROR_MEMORY_MALLOC_FAILED;
        for (lxw_col_t column = 0; column < m_columns; ++column) {
            m_longest[column] = std::char_traits<char>::length(kHeaders[column]);
            if (const lxw_error error = worksheet_write_string(m_sheet, 0, column, kHeaders[column], m_bold))
                return error;
        }
        worksheet_freeze_panes(m_sheet, 1, 0);
        return LXW_NO_ERROR;
    }

    lxw_error writeRow(lxw_row_t row, const std::string& phrase, std::size_t phraseLength,
        const PhraseRow& counts, std::uint32_t range)
    {
        m_longest[0] = std::max(m_longest[0], phraseLength);
        m_longest[1] = std::max(m_longest[1], decimalDigits(counts.words));
        m_longest[2] = std::max(m_longest[2], decimalDigits(counts.frequency));
        if (const lxw_error error = worksheet_write_string(m_sheet, row, 0, phrase.c_str(), nullptr))
            return error;
        if (const lxw_error error = worksheet_write_number(m_sheet, row, 1, counts.words, nullptr))
            return error;
        if (const lxw_error error = worksheet_write_number(m_sheet, row, 2, counts.frequency, nullptr))
            return error;
        if (m_columns < 4)
            return LXW_NO_ERROR;
        m_longest[3] = std::max(m_longest[3], decimalDigits(range));
        return worksheet_write_number(m_sheet, row, 3, range, nullptr);
    }

    // Sets the column widths of the current sheet (the file takes them whenever they come).
    lxw_error finishSheet()
    {
        if (!m_sheet)
            return LXW_NO_ERROR;
        for (lxw_col_t column = 0; column < m_columns; ++column) {
            const double width = std::min(kWidestColumn, double(m_longest[column]) + 1);
            if (const lxw_error error = worksheet_set_column(m_sheet, column, column, width, nullptr))
                return error;
        }
        return LXW_NO_ERROR;
    }

private:
    lxw_workbook* m_workbook;
    lxw_format* m_bold;
    lxw_col_t m_columns;
    lxw_worksheet* m_sheet = nullptr;
    std::array<std::size_t, 4> m_longest {};
};

WorkbookOutcome failed(WorkbookOutcome outcome, WorkbookOutcome::Step step, lxw_error error)
{
    outcome.failure = WorkbookOutcome::Failure { step, QString::fromUtf8(lxw_strerror(error)) };
    return outcome;
}

// A failure to write the file: the system's reason ("No space left on device") when the library
// left one in errno, which its own text ("Zip generic error ZIP_ERRNO ...") only points to.
WorkbookOutcome failedToWrite(WorkbookOutcome outcome, lxw_error error, int systemError)
{
    const bool fileError = error == LXW_ERROR_ZIP_FILE_OPERATION || error == LXW_ERROR_ZIP_FILE_ADD
        || error == LXW_ERROR_ZIP_CLOSE || error == LXW_ERROR_CREATING_XLSX_FILE
        || error == LXW_ERROR_CREATING_TMPFILE;
    if (!fileError || systemError == 0)
        return failed(std::move(outcome), WorkbookOutcome::Step::Close, error);
    outcome.failure = WorkbookOutcome::Failure { WorkbookOutcome::Step::Close,
        QString::fromLocal8Bit(std::strerror(systemError)) };
    return outcome;
}

} // namespace

bool needsCellEscapes(std::string_view text)
{
    return text.find("_x") != std::string_view::npos || text.find("\xEF\xBF\xBE") != std::string_view::npos
        || text.find("\xEF\xBF\xBF") != std::string_view::npos;
}

std::string cellTextForFile(std::string text)
{
    for (std::size_t at = text.find("_x"); at != std::string::npos; at = text.find("_x", at + 1)) {
        if (isEscapeAt(text, at)) {
            text.insert(at + 1, "x005F_");
            at += 6;
        }
    }
    // U+FFFE and U+FFFF are not characters XML may hold.
    for (const auto& [bytes, escape] :
        { std::pair { "\xEF\xBF\xBE", "_xFFFE_" }, std::pair { "\xEF\xBF\xBF", "_xFFFF_" } }) {
        for (std::size_t at = text.find(bytes); at != std::string::npos; at = text.find(bytes, at + 7))
            text.replace(at, 3, escape);
    }
    return text;
}

WorkbookOutcome writeWorkbook(const PhraseTable& table, const std::vector<bool>& checked, const QString& path,
    const WorkbookOptions& options)
{
    WorkbookOutcome outcome;
    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook_options workbookOptions {};
    workbookOptions.constant_memory = LXW_TRUE;
    workbookOptions.use_zip64 = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookDeleter> workbook(
        workbook_new_opt(fileName.constData(), &workbookOptions));
    if (!workbook)
        return failed(outcome, WorkbookOutcome::Step::Create, LXW_ERROR_CREATING_XLSX_FILE);
    lxw_format* bold = workbook_add_format(workbook.get());
    format_set_bold(bold);

    const bool withRange = options.withRange && table.hasRanges();
    SheetWriter sheet(workbook.get(), bold, withRange);
    std::string phrase;
    const std::size_t rowsPerSheet = std::max<std::size_t>(options.rowsPerSheet, 2) - 1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i % rowsPerSheet == 0 || outcome.sheets == 0) {
            if (const lxw_error error = sheet.addSheet())
                return failed(outcome, WorkbookOutcome::Step::Create, error);
            ++outcome.sheets;
        }
        if (options.cancelled && options.cancelled->load(std::memory_order_relaxed)) {
            outcome.cancelled = true;
            return outcome;
        }
        if (options.rowsWritten && (i & 0xFFFF) == 0)
            options.rowsWritten->store(i, std::memory_order_relaxed);
        if (!checked.empty() && !checked[i])
            continue;
        table.prefetchUtf8Ahead(i);
        bool cut = false;
        const std::size_t length = phraseCell(table, i, phrase, cut);
        if (needsCellEscapes(phrase))
            cut = escapeWithinLimit(phrase) || cut;
        outcome.cutPhrases += cut;
        if (const lxw_error error = sheet.writeRow(lxw_row_t(i % rowsPerSheet + 1), phrase, length,
                table.row(i), withRange ? table.range(i) : 0))
            return failed(outcome, WorkbookOutcome::Step::Cell, error);
    }
    if (outcome.sheets == 0) {
        if (const lxw_error error = sheet.addSheet())
            return failed(outcome, WorkbookOutcome::Step::Create, error);
        outcome.sheets = 1;
    }
    if (const lxw_error error = sheet.finishSheet())
        return failed(outcome, WorkbookOutcome::Step::Close, error);
    errno = 0;
    if (const lxw_error error = workbook_close(workbook.release()))
        return failedToWrite(outcome, error, errno);
    return outcome;
}

} // namespace lexomira
