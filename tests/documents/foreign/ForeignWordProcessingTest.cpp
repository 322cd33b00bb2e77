// Other word processors' files read in the process: Word's text with its marks from the import
// libraries' callbacks, WordPerfect files built byte by byte, and broken, encrypted, oversized and
// look-alike files, each ending in a clear error.
#include "ForeignFiles.h"
#include "ReaderChecks.h"

#include "documents/foreign/RevengeReader.h"
#include "documents/foreign/RevengeText.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <random>

namespace lexomira {
namespace {

using documents::RevengeTextCollector;
using librevenge::RVNGPropertyList;
using test::readBytes;
using test::visible;

// The calls a library makes, written compactly.
struct Script {
    RevengeTextCollector& c;
    RVNGPropertyList none;

    void paragraph(const char* text)
    {
        c.openParagraph(none);
        c.insertText(text);
        c.closeParagraph();
    }
    void cell(const char* text, int columns = 1, int rows = 1)
    {
        RVNGPropertyList properties;
        properties.insert("table:number-columns-spanned", columns);
        properties.insert("table:number-rows-spanned", rows);
        c.openTableCell(properties);
        if (text)
            paragraph(text);
        c.closeTableCell();
    }
    void row(const std::function<void()>& cells)
    {
        c.openTableRow(none);
        cells();
        c.closeTableRow();
    }
    void covered() { c.insertCoveredTableCell(none); }
};

struct CollectorCase {
    const char* name;
    std::function<void(Script&)> calls;
    const char16_t* text;
};

class Collector : public testing::TestWithParam<CollectorCase> { };

TEST_P(Collector, GivesWordsTextWithItsMarks)
{
    RevengeTextCollector collector(1000);
    Script script { collector, {} };
    GetParam().calls(script);
    EXPECT_FALSE(collector.tooLong());
    EXPECT_EQ(visible(collector.finish()), visible(QString::fromUtf16(GetParam().text)));
}

const CollectorCase kCollectorCases[] = {
    { "InlineMarks",
        [](Script& s) {
            s.c.openParagraph(s.none);
            s.c.insertText("one");
            s.c.insertTab();
            s.c.insertText("two");
            s.c.insertLineBreak();
            s.c.insertText("three");
            s.c.insertSpace();
            s.c.insertText("soft\xC2\xADhyphen non\xE2\x80\x91"
                           "breaking caf\xC3\xA9 line\nend");
            s.c.closeParagraph();
            s.c.openListElement(s.none);
            s.c.insertText("item");
            s.c.closeListElement();
        },
        u"one\ttwo\x0Bthree soft\x1Fhyphen non\x1E"
        u"breaking caf\u00E9 line\x0B"
        u"end\ritem\r" },
    // Every cell ends with 13 7 (its last paragraph's mark becomes the cell's), every row with 13 7,
    // and a story ending with a table gets a paragraph mark after it.
    { "Table",
        [](Script& s) {
            s.paragraph("Before");
            s.c.openTable(s.none);
            s.row([&] {
                s.cell("A");
                s.c.openTableCell(s.none);
                s.paragraph("B1");
                s.paragraph("B2");
                s.c.closeTableCell();
            });
            s.row([&] {
                s.cell(nullptr);
                s.cell("D");
            });
            s.c.closeTable();
        },
        u"Before\rA\r\x07"
        u"B1\rB2\r\x07\r\x07\r\x07"
        u"D\r\x07\r\x07\r" },
    // A cell spanning columns leaves no cell behind it; one spanning rows leaves an empty, merged
    // cell in each row below, as wide as itself.
    { "MergedCells",
        [](Script& s) {
            s.c.openTable(s.none);
            s.row([&] {
                s.cell("W", 2);
                s.covered();
                s.cell("X", 1, 2);
            });
            s.row([&] {
                s.cell("Y");
                s.cell("Z");
                s.covered();
            });
            s.row([&] {
                s.cell("M", 2, 2);
                s.covered();
                s.cell("N");
            });
            s.row([&] {
                s.covered();
                s.covered();
                s.cell("O");
            });
            s.c.closeTable();
        },
        u"W\r\x07X\r\x07\r\x07"
        u"Y\r\x07Z\r\x07\r\x07\r\x07"
        u"M\r\x07N\r\x07\r\x07\r\x07O\r\x07\r\x07\r" },
    // Headers, footers, notes, comments and text boxes are not the main story.
    { "LeftOutStories",
        [](Script& s) {
            s.c.openHeader(s.none);
            s.paragraph("header");
            s.c.closeHeader();
            s.c.openParagraph(s.none);
            s.c.insertText("Body ");
            s.c.openFootnote(s.none);
            s.paragraph("footnote");
            s.c.closeFootnote();
            s.c.openComment(s.none);
            s.paragraph("comment");
            s.c.closeComment();
            s.c.insertText("text");
            s.c.closeParagraph();
            s.c.openFrame(s.none);
            s.c.openTextBox(s.none);
            s.c.openTable(s.none);
            s.row([&] { s.cell("boxed"); });
            s.c.closeTable();
            s.c.closeTextBox();
            s.c.closeFrame();
            s.c.openEndnote(s.none);
            s.paragraph("endnote");
            s.c.closeEndnote();
            s.c.openFooter(s.none);
            s.paragraph("footer");
            s.c.closeFooter();
            s.paragraph("End");
        },
        u"Body text\rEnd\r" },
};

INSTANTIATE_TEST_SUITE_P(Marks, Collector, testing::ValuesIn(kCollectorCases),
    [](const testing::TestParamInfo<CollectorCase>& info) { return std::string(info.param.name); });

TEST(Collector, StopsAtTheTextLimit)
{
    RevengeTextCollector collector(10);
    Script script { collector, {} };
    script.paragraph("12345");
    EXPECT_FALSE(collector.tooLong());
    script.paragraph("6789012345");
    EXPECT_TRUE(collector.tooLong());
    script.paragraph("more");
    EXPECT_LE(collector.finish().size(), 11);
}

struct FileCase {
    const char* name;
    QByteArray bytes;
    ReadFailure failure;
    const char* expected; // the whole text, or a part of the failure's detail
};

class ForeignFile : public testing::TestWithParam<FileCase> { };

TEST_P(ForeignFile, ReadsOrFailsClearly)
{
    const FileCase& c = GetParam();
    const DocumentText result = readBytes(c.bytes);
    if (c.failure == ReadFailure::None) {
        ASSERT_TRUE(result.ok()) << result.reason().toStdString();
        EXPECT_EQ(visible(result.text), visible(QString::fromUtf8(c.expected)));
    } else {
        test::expectFailure(result, c.failure, c.expected);
    }
}

const FileCase kFileCases[] = {
    // A soft return is where a line wrapped: a space, not a paragraph end.
    { "WordPerfect5",
        test::makeWordPerfect5("First paragraph\x0ASoft\x0Dwrapped line\x0A"
                               "Last"),
        ReadFailure::None, "First paragraph\rSoft wrapped line\rLast\r" },
    { "WordPerfect50", test::makeWordPerfect5("Version 5.0\x0A", 0, 0), ReadFailure::None, "Version 5.0\r" },
    { "WordPerfect42", test::makeWordPerfect42("Hello world\x0ASecond\x09tabbed\x0A"), ReadFailure::None,
        "Hello world\rSecond\ttabbed\r" },
    { "WindowsWrite", test::makeWindowsWrite("Hello Write\r\nSecond paragraph\r\n"), ReadFailure::None,
        "Hello Write\rSecond paragraph\r" },
    // Old Macintosh documents as their data fork alone holds them, without the type and creator a
    // Macintosh keeps beside the file.
    { "MacWrite45", test::makeMacWrite45({ "Hello MacWrite\r", "Second paragraph\r" }), ReadFailure::None,
        "Hello MacWrite\rSecond paragraph\r" },
    { "MacWrite22", test::makeMacWrite22({ "Old MacWrite\r", "Second paragraph\r" }), ReadFailure::None,
        "Old MacWrite\rSecond paragraph\r" },
    { "WordForMacintosh5", test::makeWordForMacintosh5("Hello Word\rSecond paragraph\r"), ReadFailure::None,
        "Hello Word\rSecond paragraph\r" },
    { "ClarisWorks4", test::makeClarisWorks4("Hello ClarisWorks\rSecond paragraph\r"), ReadFailure::None,
        "Hello ClarisWorks\rSecond paragraph\r" },
    { "WordPerfectEncrypted", test::makeWordPerfect5("Secret\x0A", 0x1234), ReadFailure::PasswordProtected,
        "WordPerfect document encrypted with a password" },
    { "WordPerfect42Encrypted",
        QByteArray("\xFE\xFF\x61\x61\x12\x34\x01\x02"
                   "abc",
            11),
        ReadFailure::PasswordProtected, "WordPerfect document encrypted with a password" },
    // A function group cut short by the end of the file.
    { "WordPerfectTruncated", test::makeWordPerfect5("abc\xC0\x01"), ReadFailure::Damaged,
        "WordPerfect document: damaged or truncated" },
    // The header alone, its text said to start past the end: the library does not take it, so it is
    // left to the outside converter, named.
    { "WordPerfectHeaderOnly", test::makeWordPerfect5({}).left(12), ReadFailure::UnsupportedFormat,
        "WordPerfect document, not a Word document" },
    { "ClarisWorksGarbage", QByteArray("\x06\x07\xE1\0BOBO", 8) + QByteArray(300, '\0'), ReadFailure::Damaged,
        "ClarisWorks or AppleWorks document: damaged" },
    // Look-alikes of formats without a signature stay unrecognised: the WordPerfect 4.2 check
    // accepts any bytes below 0xC0, and these give no words.
    { "BinaryLikeWordPerfect42", QByteArray("\xC3\x01\x02\x03\x04\xC3", 6) + QByteArray(64, '\x01'),
        ReadFailure::UnsupportedFormat, "unrecognised content (starts with c3 01 02 03 04 c3 01 01)" },
    { "BinaryLikeWorks", QByteArray("\x01\xFE", 2) + QByteArray(300, '\0'), ReadFailure::UnsupportedFormat,
        "unrecognised content (starts with 01 fe 00 00 00 00 00 00)" },
    { "BinaryLikeMacWrite", QByteArray("\x00\x03", 2) + QByteArray(300, '\0'), ReadFailure::UnsupportedFormat,
        "unrecognised content (starts with 00 03 00 00 00 00 00 00)" },
};

INSTANTIATE_TEST_SUITE_P(Files, ForeignFile, testing::ValuesIn(kFileCases),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(ForeignFile, LargerThanTheLimitIsRefusedUnread)
{
    test::SparseSource source(documents::RevengeLimits::kMaxFileSize + 1);
    source.write(0, test::makeWordPerfect5("text\x0A"));
    test::expectFailure(test::readSource(source), ReadFailure::Damaged, "WordPerfect document larger than");
    EXPECT_LT(source.bytesRead(), 1u << 20);
}

// Random damage to a sound WordPerfect file: text ending with a paragraph mark, or a failure
// with a reason, never a crash.
TEST(ForeignFile, DamagedWordPerfectEndsCleanly)
{
    const QByteArray sound = test::makeWordPerfect5("One two three\x0A\xC0\x01\x02\x03\x04\x05\x06\xC0"
                                                    "four five\x0A");
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = sound;
        for (int i = 0; i < 4; ++i)
            bytes[16 + static_cast<int>(random() % (bytes.size() - 16))] = static_cast<char>(random());
        bytes.truncate(16 + static_cast<int>(random() % (bytes.size() - 15)));
        const DocumentText result = readBytes(bytes);
        if (result.ok())
            EXPECT_TRUE(result.text.isEmpty() || result.text.back() == QChar(13))
                << visible(result.text).toStdString();
        else
            EXPECT_FALSE(result.reason().isEmpty());
    }
}

} // namespace
} // namespace lexomira
