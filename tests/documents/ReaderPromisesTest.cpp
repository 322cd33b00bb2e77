// What every reader promises about Word's text, one table for all formats: a paragraph mark after
// every paragraph, the paragraph and cell marks at the end of every cell and row, a paragraph mark
// at the end of the text (also when the file leaves it out, or ends with a table), no text for an
// empty document, and Windows-1252 read the same way everywhere. Also the builder and the UTF-8 and
// code-page helpers every reader shares.
#include "ReaderChecks.h"

#include "PackageBuilder.h"
#include "documents/text/CodePages.h"
#include "documents/text/WordStory.h"
#include "documents/text/WordTextBuilder.h"
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace lexomira {
namespace {

using test::readBytes;
using test::visible;

QByteArray docx(const char* body)
{
    return test::makeDocx(QString::fromUtf8(body));
}

QByteArray odt(const char* body)
{
    return test::makeOdt(QString::fromUtf8(body));
}

// The whole text goes into one compressed piece, one Windows-1252 byte a character, so
// DocWindows1252 stores the same bytes 0x81, 0x8D, 0x93 and 0x94 the other formats carry.
QByteArray doc(const char16_t* text)
{
    test::WordDocumentPlan plan;
    plan.pieces = { test::WordPiece(QString::fromUtf16(text)) };
    return test::makeWordDocument(plan);
}

// The page declares windows-1252, so the raw high bytes of HtmlWindows1252 are read through that
// code page.
QByteArray html(const char* body)
{
    return QByteArray("<html><head><meta charset=\"windows-1252\"></head><body>") + body + "</body></html>";
}

// The macros paste string literals, so each body is one literal; WTABLE declares two grid columns
// and a single row.
#define WP(x) "<w:p><w:r><w:t>" x "</w:t></w:r></w:p>"
#define WCELL(x) "<w:tc>" WP(x) "</w:tc>"
#define WTABLE(x) "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid><w:tr>" x "</w:tr></w:tbl>"
#define OP(x) "<text:p>" x "</text:p>"
#define OCELL(x) "<table:table-cell>" OP(x) "</table:table-cell>"
// The columns are declared once, repeated twice, to match the two cells the table rows hold.
#define OTABLE(x)                                                                                            \
    "<table:table><table:table-column table:number-columns-repeated=\"2\"/><table:table-row>" x              \
    "</table:table-row></table:table>"

// `text` is the expected reader result: \r is a paragraph mark, \x07 a cell or row mark; `name`
// names the test instance.
struct Promise {
    const char* name;
    std::function<QByteArray()> file;
    const char16_t* text;
};

// Two paragraphs; a table of one row, two cells, that ends the document; a last paragraph without
// a mark of its own; an empty document; bytes 0x81, 0x8D, 0x93 and 0x94 of Windows-1252.
const Promise kPromises[] = {
    { "DocxParagraphs", [] { return docx(WP("one") WP("two")); }, u"one\rtwo\r" },
    { "DocxTableAtTheEnd", [] { return docx(WTABLE(WCELL("a") WCELL("b"))); },
        u"a\r\x07"
        u"b\r\x07\r\x07\r" },
    { "DocxEmpty", [] { return docx(""); }, u"" },
    { "OdtParagraphs", [] { return odt(OP("one") OP("two")); }, u"one\rtwo\r" },
    { "OdtTableAtTheEnd", [] { return odt(OTABLE(OCELL("a") OCELL("b"))); },
        u"a\r\x07"
        u"b\r\x07\r\x07\r" },
    { "OdtEmpty", [] { return odt(""); }, u"" },
    { "FlatOdtParagraphs", [] { return test::makeFlatOdt(QStringLiteral(OP("one") OP("two"))); },
        u"one\rtwo\r" },
    { "RtfParagraphs", [] { return QByteArray("{\\rtf1\\ansi one\\par two\\par}"); }, u"one\rtwo\r" },
    { "RtfLastMarkLeftOut", [] { return QByteArray("{\\rtf1\\ansi one\\par two}"); }, u"one\rtwo\r" },
    { "RtfTableAtTheEnd",
        [] { return QByteArray("{\\rtf1\\ansi \\trowd\\cellx1000\\cellx2000 a\\cell b\\cell\\row}"); },
        u"a\r\x07"
        u"b\r\x07\r\x07\r" },
    { "RtfEmpty", [] { return QByteArray("{\\rtf1\\ansi}"); }, u"" },
    { "RtfWindows1252", [] { return QByteArray("{\\rtf1\\ansi a\\'81\\'8d\\'93q\\'94\\par}"); },
        u"a\u0081\u008D\u201Cq\u201D\r" },
    { "HtmlParagraphs", [] { return html("<p>one</p><p>two</p>"); }, u"one\rtwo\r" },
    { "HtmlLastMarkLeftOut", [] { return html("<p>one</p>two"); }, u"one\rtwo\r" },
    { "HtmlTableAtTheEnd", [] { return html("<table><tr><td>a</td><td>b</td></tr></table>"); },
        u"a\r\x07"
        u"b\r\x07\r\x07\r" },
    { "HtmlWindows1252", [] { return html("<p>a\x81\x8D\x93q\x94</p>"); }, u"a\u0081\u008D\u201Cq\u201D\r" },
    { "HtmlWindows1250",
        [] {
            return QByteArray(
                "<html><head><meta charset=\"windows-1250\"></head><body><p>\x8A\x81</p></body></html>");
        },
        u"\u0160\u0081\r" },
    { "PlainParagraphs", [] { return QByteArray("one\r\ntwo\n"); }, u"one\rtwo\r" },
    { "PlainLastMarkLeftOut", [] { return QByteArray("one\ntwo"); }, u"one\rtwo\r" },
    { "PlainWindows1252", [] { return QByteArray("a\x81\x8D\x93q\x94\n"); },
        u"a\u0081\u008D\u201Cq\u201D\r" },
    { "DocParagraphs", [] { return doc(u"one\rtwo\r"); }, u"one\rtwo\r" },
    { "DocLastMarkLeftOut", [] { return doc(u"one\rtwo"); }, u"one\rtwo\r" },
    { "DocTableAtTheEnd",
        [] {
            // Here \x07 alone ends each cell and the row. The reader still gives
            // "a\r\x07b\r\x07\r\x07\r" as the other formats do, with a paragraph mark before each
            // cell or row mark and one after the table.
            return doc(u"a\x07"
                       u"b\x07\x07");
        },
        u"a\r\x07"
        u"b\r\x07\r\x07\r" },
    { "DocWindows1252", [] { return doc(u"a\u0081\u008D\u201Cq\u201D\r"); },
        u"a\u0081\u008D\u201Cq\u201D\r" },
};

class ReaderPromise : public ::testing::TestWithParam<Promise> { };

TEST_P(ReaderPromise, Holds)
{
    // The file is built for each instance and read through the default reader, which has to detect
    // the format from the bytes alone.
    const DocumentText result = readBytes(GetParam().file());
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    // Both sides pass through visible, so a mismatch prints its \r and \x07 as \x0d and \x07.
    EXPECT_EQ(visible(result.text).toStdString(), visible(QString::fromUtf16(GetParam().text)).toStdString());
}

// Each instance is named after its Promise, so a failure shows which format and case broke.
INSTANTIATE_TEST_SUITE_P(EveryReader, ReaderPromise, ::testing::ValuesIn(kPromises),
    [](const ::testing::TestParamInfo<Promise>& info) { return std::string(info.param.name); });

TEST(WordTextBuilder, EndsWithOneParagraphMarkAndKeepsEmptyTextEmpty)
{
    documents::WordTextBuilder empty;
    // No text gives no text: finish adds no paragraph mark to an empty builder.
    EXPECT_TRUE(empty.finish().isEmpty());

    documents::WordTextBuilder table;
    // The story writes its marks back into the same builder; ending the cell and the row each add
    // "\r\x07", and finish adds the closing "\r".
    documents::WordStory story(table, [&table](char16_t mark) { table.append(mark); });
    table.appendWellFormedUtf8("a", 1);
    story.endCell();
    story.endRow();
    EXPECT_EQ(visible(table.finish()), QStringLiteral("a\\x0d\\x07\\x0d\\x07\\x0d"));

    documents::WordTextBuilder marked;
    marked.append(u'x');
    marked.endParagraph();
    // A text that already ends with a paragraph mark gets no second one from finish.
    EXPECT_EQ(visible(marked.finish()), QStringLiteral("x\\x0d"));
}

TEST(WordTextBuilder, GrowsAndRewritesWithoutLosingText)
{
    documents::WordTextBuilder text(1000);
    const char16_t run[] = u"abc";
    for (int i = 0; i < 100; ++i)
        text.append(run, 3);
    text.appendOwn(3, 6); // "abcabc" again, copied from itself while it grows
    text.appendRepeated(u' ', 2);
    // The builder holds 300 + 6 + 2 = 308 characters; erasing the first "abc" leaves 305.
    text.erase(0, 3);
    EXPECT_EQ(text.size(), std::size_t { 305 });
    EXPECT_FALSE(text.overLimit());
    // 305 + 696 = 1001 characters, one past the limit of 1000 given at construction.
    text.appendRepeated(u'x', 696);
    EXPECT_TRUE(text.overLimit());
    EXPECT_EQ(text.limitMessage(), QStringLiteral("text longer than 1000 characters, the limit"));
    // Dropping the two spaces leaves 99 copies of "abc" plus "abcabc", so 101 copies, and finish
    // adds the mark.
    text.truncate(303);
    const QString finished = text.finish();
    EXPECT_EQ(finished, QString(QStringLiteral("abc").repeated(101)) + QStringLiteral("\r"));
}

TEST(WordTextBuilder, DecodesUtf8BeyondTheBasicPlane)
{
    documents::WordTextBuilder text;
    const char utf8[] = "\xC3\xA9\xE2\x80\x9C\xF0\x9F\x98\x80";
    // sizeof counts the terminating null, which is not part of the text.
    text.appendWellFormedUtf8(utf8, sizeof utf8 - 1);
    // A code point above U+FFFF is written as a surrogate pair, the same two units the decoded
    // emoji gave.
    text.appendCharacter(U'\U0001F600');
    EXPECT_EQ(text.finish(), QString::fromUtf16(u"\u00E9\u201C\U0001F600\U0001F600\r"));
}

struct Utf8Case {
    const char* bytes;
    bool valid;
    // The third argument of isValid, when true, allows the text to end inside a sequence.
    bool validAsHead; // a sequence cut by the end is allowed
    const char16_t* decoded;
};

TEST(Utf8, OneRuleForWellFormedText)
{
    const Utf8Case cases[] = {
        { "a\xC3\xA9", true, true, u"a\u00E9" },
        { "\xF0\x9F\x98\x80", true, true, u"\U0001F600" },
        { "\xC0\xAF", false, false, u"\uFFFD\uFFFD" }, // overlong
        { "\xE0\x80\xAF", false, false, u"\uFFFD\uFFFD\uFFFD" }, // overlong
        { "\xED\xA0\x80", false, false, u"\uFFFD\uFFFD\uFFFD" }, // a surrogate
        { "\xF4\x90\x80\x80", false, false, u"\uFFFD\uFFFD\uFFFD\uFFFD" }, // beyond U+10FFFF
        { "a\xE2\x80", false, true, u"a\uFFFD\uFFFD" }, // cut by the end
        { "\xFF", false, false, u"\uFFFD" },
    };
    for (const Utf8Case& c : cases) {
        const std::size_t length = std::char_traits<char>::length(c.bytes);
        EXPECT_EQ(utf8::isValid(c.bytes, length), c.valid) << c.bytes;
        EXPECT_EQ(utf8::isValid(c.bytes, length, true), c.validAsHead) << c.bytes;
        std::u16string decoded;
        const auto* p = reinterpret_cast<const unsigned char*>(c.bytes);
        const auto* end = p + length;
        char16_t units[2];
        // next reads one code point and moves p past it; putUtf16 writes one or two units and
        // returns how many. Each rejected byte becomes one U+FFFD, so the two-byte overlong form
        // gives two.
        while (p < end)
            decoded.append(units, utf8::putUtf16(utf8::next(p, end), units));
        EXPECT_EQ(decoded, std::u16string(c.decoded)) << c.bytes;
    }
}

// Runs of ASCII are widened sixteen bytes at a time: every sequence length at every place around the
// edges of those blocks decodes as one character at a time does, and a sequence cut by the end is dropped.
TEST(Utf8, WellFormedTextDecodesTheSameAroundBlockEdges)
{
    for (const std::string sequence : { "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80" }) {
        // Up to 34 leading letters place the sequence at every offset through two sixteen-byte
        // blocks and past them; the trailing counts put a block edge just after it.
        for (std::size_t before = 0; before <= 34; ++before) {
            for (std::size_t after : { 0, 1, 15, 16, 17 }) {
                const std::string text = std::string(before, 'a') + sequence + std::string(after, 'b');
                std::u16string expected;
                const auto* p = reinterpret_cast<const unsigned char*>(text.data());
                const auto* end = p + text.size();
                char16_t units[2];
                while (p < end)
                    expected.append(units, utf8::putUtf16(utf8::next(p, end), units));
                // One unit a byte is enough room: UTF-8 never gives more UTF-16 units than bytes,
                // 4 bytes at most giving 2 units.
                std::u16string decoded(text.size(), u'\0');
                decoded.resize(static_cast<std::size_t>(
                    utf8::decodeWellFormed(text.data(), text.size(), decoded.data()) - decoded.data()));
                EXPECT_EQ(decoded, expected) << before << " + " << sequence.size() << " + " << after;

                const std::size_t cut = before + sequence.size() - 1; // ends inside the sequence
                std::u16string head(cut, u'\0');
                head.resize(static_cast<std::size_t>(
                    utf8::decodeWellFormed(text.data(), cut, head.data()) - head.data()));
                // Only the leading letters remain: the sequence cut by the end writes nothing.
                EXPECT_EQ(head, std::u16string(before, u'a')) << before << " + " << sequence.size();
            }
        }
    }
}

TEST(CodePages, UnassignedBytesAreTheirC1ControlsAsWindowsReadsThem)
{
    const documents::CodePageTable western = documents::singleByteCodePageTable(1252);
    for (unsigned char b : { 0x81, 0x8D, 0x8F, 0x90, 0x9D })
        EXPECT_EQ(western[b], char16_t { b }) << int(b);
    EXPECT_EQ(western[0x80], u'\u20AC');
    EXPECT_EQ(western[0xE9], u'\u00E9');

    const documents::CodePageTable central = documents::singleByteCodePageTable(1250);
    EXPECT_EQ(central[0x81], u'\u0081');
    EXPECT_EQ(central[0x8A], u'\u0160');
    const documents::CodePageTable mac = documents::singleByteCodePageTable(10000);
    EXPECT_EQ(mac[0x80], u'\u00C4');
    EXPECT_EQ(mac[0xC6], u'\u2206');
    EXPECT_EQ(mac[0xF0], u'\uF8FF');
    const documents::CodePageTable greek = documents::singleByteCodePageTable(1253);
    EXPECT_EQ(greek[0xC1], u'\u0391');

    documents::CodePageDecoder decoder;
    // The decoder's table for a code page is 256 entries and must agree entry for entry with
    // singleByteCodePageTable.
    const char16_t* decoded = decoder.singleByteTable(1252);
    ASSERT_NE(decoded, nullptr);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(decoded[b], western[b]) << b;
    std::u16string out;
    // decode appends to `out`, which is why it is cleared before the next call.
    decoder.decode(1252, "\x81\x8D\x93", 3, out);
    EXPECT_EQ(out, std::u16string(u"\u0081\u008D\u201C"));
    out.clear();
    // Under Windows-1251 the unassigned 0x98 stays U+0098 while 0xC0 decodes to U+0410.
    decoder.decode(1251, "\x98\xC0", 2, out);
    EXPECT_EQ(out, std::u16string(u"\u0098\u0410"));
}

} // namespace
} // namespace lexomira
