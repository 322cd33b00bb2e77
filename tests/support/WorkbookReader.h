// Reads an .xlsx workbook back for tests, through the project's own zip reader and Qt's XML reader: each
// sheet's cells by row, with their type, and whether the first row is bold and frozen.
#pragma once

#include <QString>

#include <map>
#include <optional>
#include <ostream>
#include <vector>

namespace lexomira::test {

struct SheetCell {
    enum class Type { Text, Number, Formula };
    Type type = Type::Text;
    QString value; // text with its _xHHHH_ escapes decoded; numbers as written
    bool operator==(const SheetCell&) const = default;
};

inline void PrintTo(const SheetCell& cell, std::ostream* out)
{
    static const char* const types[] = { "text", "number", "formula" };
    *out << types[int(cell.type)] << " \"" << cell.value.toStdString() << '"';
}

// row number (1-based) -> cells by column (0-based); rows without cells are absent.
using SheetRows = std::map<int, std::map<int, SheetCell>>;

struct ReadWorkbook {
    std::vector<SheetRows> sheets;
    std::vector<bool> headerFrozen; // per sheet: the first row is frozen
    std::vector<std::vector<double>> widths; // per sheet: column widths in characters
    bool headerBold = false; // the first sheet's header cells use a bold font
};

// Nothing when the file is not a readable workbook (the reason in error).
std::optional<ReadWorkbook> readWorkbook(const QString& path, QString* error = nullptr);

SheetCell text(const QString& value);
SheetCell number(qint64 value);

} // namespace lexomira::test
