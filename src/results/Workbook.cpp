#include "results/Workbook.h"

#include <QFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

namespace lexomira {
namespace {

constexpr std::array<const char*, 3> kHeaders = { "Results", " Word Count", "Frequency" };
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

// The phrase cell: the phrase with its leading space, cut at the cell limit without splitting a
// surrogate pair. True in `cut` when it was cut.
std::string phraseCell(const PhraseTable& table, std::size_t row, bool& cut)
{
    std::string text(1, ' ');
    cut = table.phraseLength(row) + 1 > kCellTextLimit;
    if (!cut) {
        table.appendPhraseUtf8(row, text);
        return text;
    }
    QString phrase = u' ' + table.phrase(row);
    qsizetype keep = qsizetype(kCellTextLimit);
    if (phrase.at(keep - 1).isHighSurrogate())
        --keep;
    phrase.truncate(keep);
    return phrase.toStdString();
}

struct WorkbookDeleter {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

class SheetWriter {
public:
    SheetWriter(lxw_workbook* workbook, lxw_format* bold, std::array<double, 3> widths)
        : m_workbook(workbook)
        , m_bold(bold)
        , m_widths(widths)
    {
    }

    // Starts a new sheet with its header row.
    lxw_error addSheet()
    {
        m_sheet = workbook_add_worksheet(m_workbook, nullptr);
        if (!m_sheet)
            return LXW_ERROR_MEMORY_MALLOC_FAILED;
        for (lxw_col_t column = 0; column < kHeaders.size(); ++column) {
            if (const lxw_error error
                = worksheet_set_column(m_sheet, column, column, m_widths[column], nullptr))
                return error;
            if (const lxw_error error = worksheet_write_string(m_sheet, 0, column, kHeaders[column], m_bold))
                return error;
        }
        worksheet_freeze_panes(m_sheet, 1, 0);
        return LXW_NO_ERROR;
    }

    lxw_error writeRow(lxw_row_t row, const std::string& phrase, const PhraseRow& counts)
    {
        if (const lxw_error error = worksheet_write_string(m_sheet, row, 0, phrase.c_str(), nullptr))
            return error;
        if (const lxw_error error = worksheet_write_number(m_sheet, row, 1, counts.words, nullptr))
            return error;
        return worksheet_write_number(m_sheet, row, 2, counts.frequency, nullptr);
    }

private:
    lxw_workbook* m_workbook;
    lxw_format* m_bold;
    std::array<double, 3> m_widths;
    lxw_worksheet* m_sheet = nullptr;
};

// Column widths in characters from the longest text each column will hold, header included.
std::array<double, 3> columnWidths(const PhraseTable& table, const std::vector<bool>& checked)
{
    std::array<std::size_t, 3> longest {};
    for (std::size_t c = 0; c < kHeaders.size(); ++c)
        longest[c] = std::char_traits<char>::length(kHeaders[c]);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!checked.empty() && !checked[i])
            continue;
        longest[0] = std::max(longest[0], std::min(table.phraseLength(i) + 1, kCellTextLimit));
        longest[1] = std::max(longest[1], decimalDigits(table.row(i).words));
        longest[2] = std::max(longest[2], decimalDigits(table.row(i).frequency));
    }
    std::array<double, 3> widths {};
    for (std::size_t c = 0; c < widths.size(); ++c)
        widths[c] = std::min(kWidestColumn, double(longest[c]) + 1);
    return widths;
}

WorkbookOutcome failed(WorkbookOutcome outcome, WorkbookOutcome::Step step, lxw_error error)
{
    outcome.failure = WorkbookOutcome::Failure { step, QString::fromUtf8(lxw_strerror(error)) };
    return outcome;
}

} // namespace

std::string cellTextForFile(std::string text)
{
    for (std::size_t at = text.find("_x"); at != std::string::npos; at = text.find("_x", at + 1)) {
        if (isEscapeAt(text, at)) {
            text.insert(at + 1, "x005F_");
            at += 6;
        }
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

    SheetWriter sheet(workbook.get(), bold, columnWidths(table, checked));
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
        if (!checked.empty() && !checked[i])
            continue;
        bool cut = false;
        const std::string phrase = cellTextForFile(phraseCell(table, i, cut));
        outcome.cutPhrases += cut;
        if (const lxw_error error = sheet.writeRow(lxw_row_t(i % rowsPerSheet + 1), phrase, table.row(i)))
            return failed(outcome, WorkbookOutcome::Step::Cell, error);
    }
    if (outcome.sheets == 0) {
        if (const lxw_error error = sheet.addSheet())
            return failed(outcome, WorkbookOutcome::Step::Create, error);
        outcome.sheets = 1;
    }
    if (const lxw_error error = workbook_close(workbook.release()))
        return failed(outcome, WorkbookOutcome::Step::Close, error);
    return outcome;
}

} // namespace lexomira
