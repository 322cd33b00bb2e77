#include "../support/CountedTable.h"

#include "counting/CountingRun.h"
#include "results/Renderings.h"

#include <gtest/gtest.h>

namespace lexomira {
namespace {

PhraseTable tableOf(const QString& text, std::vector<int> lengths = { 2 })
{
    return test::countedTable(text, std::move(lengths));
}

std::string render(void (*write)(const PhraseTable&, const Utf8Sink&), const PhraseTable& table)
{
    std::string out;
    write(table, [&out](std::string_view piece) { out.append(piece); });
    return out;
}

void phraseLines(const PhraseTable& table, const Utf8Sink& sink)
{
    writePhraseLines(table, sink);
}

// Frequency 2: '"quoted" phrase' ('"' sorts before letters), "a, \"quoted\"", ..., then "x y" 12 times.
QString sampleText()
{
    return QStringLiteral("of the\rof the\ra, \"quoted\" phrase\ra, \"quoted\" phrase\r")
        + QString("x y\r").repeated(12);
}

TEST(Renderings, TsvCsvJson)
{
    const PhraseTable table = tableOf(sampleText(), { 2, 3 });
    EXPECT_EQ(render(writeTsv, table),
        "phrase\twords\tfrequency\n"
        "\"quoted\" phrase\t2\t2\n"
        "a, \"quoted\"\t2\t2\n"
        "a, \"quoted\" phrase\t3\t2\n"
        "of the\t2\t2\n"
        "x y\t2\t12\n");
    EXPECT_EQ(render(writeCsv, table),
        "phrase,words,frequency\r\n"
        "\"\"\"quoted\"\" phrase\",2,2\r\n"
        "\"a, \"\"quoted\"\"\",2,2\r\n"
        "\"a, \"\"quoted\"\" phrase\",3,2\r\n"
        "of the,2,2\r\n"
        "x y,2,12\r\n");
    std::string json;
    writeJson(tableOf("t\\ \x01\xc3\xa9\r"
                      "t\\ \x01\xc3\xa9"),
        1, [&json](std::string_view p) { json.append(p); });
    EXPECT_EQ(json,
        "{\"documents\": 1, \"rows\": [{\"phrase\": \"t\\\\ \\u0001\xc3\xa9\", \"words\": 2, \"frequency\": "
        "2}]}\n");
}

TEST(Renderings, PhraseLinesKeepEveryCharacterAndTheLeadingSpace)
{
    // UTF-8 keeps what a code page would lose; control characters of Word's text stay as they are.
    const PhraseTable table = tableOf(
        QStringLiteral("x\u0007y \u65e5\u672c \u20ac\rx\u0007y \u65e5\u672c \u20ac\r") + sampleText(), { 2 });
    EXPECT_EQ(render(phraseLines, table),
        " \"quoted\" phrase\r\n"
        " a, \"quoted\"\r\n"
        " of the\r\n"
        " x\x07y \xe6\x97\xa5\xe6\x9c\xac\r\n"
        " \xe6\x97\xa5\xe6\x9c\xac \xe2\x82\xac\r\n"
        " x y\r\n");
}

TEST(Renderings, EmptyTables)
{
    const PhraseTable empty = tableOf("nothing repeats here");
    EXPECT_EQ(render(phraseLines, empty), "");
    EXPECT_EQ(render(writeTsv, empty), "phrase\twords\tfrequency\n");
    EXPECT_EQ(render(writeCsv, empty), "phrase,words,frequency\r\n");
    EXPECT_FALSE(renderCheckedRows(empty, {}).has_value());
}

TEST(Renderings, CheckedRowsAreAligned)
{
    // Cells of lengths 8, 1, 2 and 14, 1, 1 give widths 14, 1 and 2.
    const PhraseTable table
        = tableOf(QString("abc def\r").repeated(10) + QString("abcdef ghijkl\r").repeated(2));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(renderCheckedRows(table, { true, true }),
        QStringLiteral(" abcdef ghijkl\t2\t2\r\n abc def      \t2\t10\r\n"));
    // An unchecked row still widens its columns; no row checked gives the empty text.
    EXPECT_EQ(renderCheckedRows(table, { false, true }), QStringLiteral(" abc def      \t2\t10\r\n"));
    EXPECT_EQ(renderCheckedRows(table, { false, false }), QString());
    EXPECT_TRUE(renderCheckedRows(table, { false, false }).has_value());
}

TEST(Renderings, WidthsCountUtf16CodeUnits)
{
    // U+1F600 is two code units, "é" one; both phrases have 4 code units after the leading space.
    const PhraseTable table
        = tableOf(QString::fromUtf16(u"\U0001F600 a\r\U0001F600 a\r\u00e9 bc\r\u00e9 bc\r\u00e9 bc\r"));
    EXPECT_EQ(
        renderCheckedRows(table, {}), QString::fromUtf16(u" \U0001F600 a\t2\t2\r\n \u00e9 bc\t2\t3\r\n"));
}

TEST(Renderings, ClipboardTextAndCommandLineAlignedTextAgree)
{
    // The window's text (UTF-16) and lexomira-count's (UTF-8 to a sink) for the same rows and ticks.
    const PhraseTable table = tableOf(QString::fromUtf16(u"\U0001F600 a\u0007b c\r\U0001F600 a\u0007b c\r")
            + QString("w x y z\r").repeated(11) + sampleText(),
        { 2, 3, 4 });
    ASSERT_GT(table.size(), 5u);
    std::vector<bool> alternate(table.size());
    for (std::size_t i = 0; i < alternate.size(); i += 2)
        alternate[i] = true;
    for (const std::vector<bool>& checked :
        { std::vector<bool> {}, alternate, std::vector<bool>(table.size()) }) {
        std::string utf8;
        ASSERT_TRUE(writeCheckedRows(table, checked, [&utf8](std::string_view p) { utf8.append(p); }));
        EXPECT_EQ(renderCheckedRows(table, checked)->toStdString(), utf8);
    }
}

} // namespace
} // namespace lexomira
