/*
 * Reads a workbook for tests by opening the file in memory as a zip package and parsing
 * sheet1.xml, sheet2.xml and so on until the first missing one, then the style part. readSheet
 * streams each sheet's XML into cells keyed by row and column and collects the style indexes of
 * row 1. stylesAreBold resolves the first sheet's indexes through cell formats to fonts. A package
 * without sheet1.xml counts as unreadable.
 */
#include "WorkbookReader.h"

#include "documents/container/ByteSource.h"
#include "documents/container/ZipPackage.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace lexomira::test {
namespace {

std::optional<QByteArray> readPart(const documents::ZipPackage& package, const QString& name)
{
    const std::int64_t index = package.find(name);
    if (index < 0)
        return std::nullopt;
    DocumentText failure;
    // A part that cannot be opened or fully read yields nothing, the same as a missing part.
    auto entry = package.openEntry(index, name, 1u << 30, failure);
    QByteArray bytes;
    if (!entry || !entry->readAll(bytes))
        return std::nullopt;
    return bytes;
}

QString decodeEscapes(const QString& text)
{
    // Replaces each _xHHHH_ escape with the UTF-16 unit it names and copies the text between
    // matches as it is, so "a_x0041_b" becomes "aAb".
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        out += text.mid(last, match.capturedStart() - last);
        out += QChar(char16_t(match.captured(1).toUShort(nullptr, 16)));
        last = match.capturedEnd();
    }
    return out + text.mid(last);
}

// Turns the leading letters of a reference into a 0-based column and stops at the first digit:
// "AB12" gives 1*26 + 2 = 28, minus 1, which is 27. An empty reference gives -1.
int columnOf(const QString& reference)
{
    int column = 0;
    for (const QChar c : reference) {
        if (!c.isLetter())
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
    }
    return column - 1;
}

// Holds what readSheet gathers from one worksheet before readWorkbook splits it into the per-sheet
// vectors.
struct Sheet {
    SheetRows rows;
    bool frozen = false;
    std::vector<double> widths;
    std::vector<int> styles; // style of each header cell
};

Sheet readSheet(const QByteArray& xml)
{
    Sheet sheet;
    QXmlStreamReader reader(xml);
    // These carry the current cell's attributes from its start tag to its end tag, where the cell
    // is stored.
    int row = 0, column = 0, style = 0;
    QString type, value;
    bool formula = false;
    while (!reader.atEnd()) {
        reader.readNext();
        const QString name = reader.name().toString();
        if (reader.isStartElement()) {
            const auto attributes = reader.attributes();
            if (name == QLatin1String("pane"))
                sheet.frozen = attributes.value(QLatin1String("state")) == QLatin1String("frozen");
            else if (name == QLatin1String("col"))
                sheet.widths.push_back(attributes.value(QLatin1String("width")).toDouble());
            else if (name == QLatin1String("row"))
                row = attributes.value(QLatin1String("r")).toInt();
            else if (name == QLatin1String("c")) {
                column = columnOf(attributes.value(QLatin1String("r")).toString());
                type = attributes.value(QLatin1String("t")).toString();
                style = attributes.value(QLatin1String("s")).toInt();
                // Reset at each cell start so that a value or formula mark from the previous cell
                // does not carry over.
                value.clear();
                formula = false;
            } else if (name == QLatin1String("f"))
                formula = true;
            else if (name == QLatin1String("t") || name == QLatin1String("v"))
                value += reader.readElementText();
        } else if (reader.isEndElement() && name == QLatin1String("c")) {
            SheetCell cell;
            // A formula child overrides the type attribute. Otherwise inlineStr, s and str mean
            // text, and any other type, or none, means number.
            cell.type = formula ? SheetCell::Type::Formula
                : (type == QLatin1String("inlineStr") || type == QLatin1String("s")
                      || type == QLatin1String("str"))
                ? SheetCell::Type::Text
                : SheetCell::Type::Number;
            cell.value = cell.type == SheetCell::Type::Text ? decodeEscapes(value) : value;
            // A repeated reference overwrites the earlier cell.
            sheet.rows[row][column] = cell;
            // Row 1's styles are kept in document order. readWorkbook uses only the first sheet's
            // list.
            if (row == 1)
                sheet.styles.push_back(style);
        }
    }
    return sheet;
}

// True when every style of the header row uses a bold font.
bool stylesAreBold(const QByteArray& stylesXml, const std::vector<int>& styles)
{
    QXmlStreamReader reader(stylesXml);
    // boldFonts[i] tells whether font i has a b child. xfBold[j] tells whether cell format j uses
    // a bold font, so a cell's style index looks up xfBold directly.
    std::vector<bool> boldFonts, xfBold;
    bool inFonts = false, inCellXfs = false;
    while (!reader.atEnd()) {
        reader.readNext();
        const QString name = reader.name().toString();
        if (reader.isStartElement()) {
            if (name == QLatin1String("fonts"))
                inFonts = true;
            else if (name == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inFonts && name == QLatin1String("font"))
                boldFonts.push_back(false);
            else if (inFonts && name == QLatin1String("b") && !boldFonts.empty())
                boldFonts.back() = true;
            else if (inCellXfs && name == QLatin1String("xf")) {
                const auto font = std::size_t(reader.attributes().value(QLatin1String("fontId")).toInt());
                // A fontId beyond the fonts read so far counts as not bold.
                xfBold.push_back(font < boldFonts.size() && boldFonts[font]);
            }
        } else if (reader.isEndElement()) {
            if (name == QLatin1String("fonts"))
                inFonts = false;
            else if (name == QLatin1String("cellXfs"))
                inCellXfs = false;
        }
    }
    for (const int style : styles) {
        if (style < 0 || std::size_t(style) >= xfBold.size() || !xfBold[std::size_t(style)])
            return false;
    }
    // An empty header gives false rather than a vacuous true.
    return !styles.empty();
}

} // namespace

std::optional<ReadWorkbook> readWorkbook(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    documents::MemoryByteSource source(bytes.constData(), std::size_t(bytes.size()));
    DocumentText failure;
    const auto package = documents::ZipPackage::open(source, failure);
    if (!package) {
        if (error)
            *error = failure.reason();
        return std::nullopt;
    }
    ReadWorkbook workbook;
    std::vector<int> headerStyles;
    // Sheets are tried from 1 upward and reading stops at the first number that is missing, so a
    // gap ends the list.
    for (int n = 1;; ++n) {
        const auto xml = readPart(*package, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n));
        if (!xml)
            break;
        Sheet sheet = readSheet(*xml);
        if (n == 1)
            headerStyles = sheet.styles;
        workbook.sheets.push_back(std::move(sheet.rows));
        workbook.headerFrozen.push_back(sheet.frozen);
        workbook.widths.push_back(std::move(sheet.widths));
    }
    // With no styles part, headerBold stays false.
    if (const auto styles = readPart(*package, QStringLiteral("xl/styles.xml")))
        workbook.headerBold = stylesAreBold(*styles, headerStyles);
    // Checked after the styles are read; without any sheet there is no result.
    if (workbook.sheets.empty()) {
        if (error)
            *error = QStringLiteral("no worksheet");
        return std::nullopt;
    }
    return workbook;
}

SheetCell text(const QString& value)
{
    return { SheetCell::Type::Text, value };
}

// Builds expected cells for comparisons; the integer is written in decimal, to match readSheet,
// which keeps number values as written text.
SheetCell number(qint64 value)
{
    return { SheetCell::Type::Number, QString::number(value) };
}

} // namespace lexomira::test
