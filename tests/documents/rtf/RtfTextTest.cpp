// The text an RTF document gives: Word's whole-document text of the main story, built from small
// bodies; and broken or hostile files, which end in text or a clear error, never a crash or a hang.
#include "../../support/TestFiles.h"
#include "ReaderChecks.h"

#include "documents/DefaultDocumentReader.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace lexomira {
namespace {

using test::readBytes;
using test::visible;

// A header in the shape Word writes: code page, default font, a font table with fonts of other
// character sets (1: Cyrillic, 2: symbol, 3: Shift JIS) and a style sheet.
const char kHeader[]
    = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033"
      "{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fcharset204 Arial Cyr;}"
      "{\\f2\\ftech\\fcharset2 Symbol;}{\\f3\\fnil\\fcharset128 MS Mincho;}}"
      "{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}\n";

// One row of the table below; name also becomes the test's name through the INSTANTIATE lambda, so
// each must be unique and a valid gtest name.
struct TextCase {
    const char* name;
    const char* rtf; // the body after kHeader, or a whole file when it starts with "{\rtf"
    const char16_t* text; // the expected text, control characters spelled out
};

// Builds the bytes to read: a body becomes kHeader + body + "}", the brace closing the group
// kHeader opens with "{\rtf1"; a string already starting with "{\rtf" is used unchanged, which is
// how cases set their own code page, font table or style sheet. Example: "a\par" becomes the
// header, "a\par" and "}".
QByteArray document(const char* rtf)
{
    const QByteArray body(rtf);
    return body.startsWith("{\\rtf") ? body : QByteArray(kHeader) + body + "}";
}

// Empty fixture; it exists only so TEST_P can take a TextCase through GetParam().
class RtfText : public ::testing::TestWithParam<TextCase> { };

TEST_P(RtfText, MatchesWordsRangeText)
{
    // ASSERT_TRUE stops the case when the read fails and prints the reader's reason instead of
    // comparing text; both sides then pass through visible() so they are shown in the same form on
    // a mismatch.
    const TextCase& c = GetParam();
    const DocumentText result = readBytes(document(c.rtf));
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(visible(result.text).toStdString(), visible(QString::fromUtf16(c.text)).toStdString());
}

// Every expected text ends in exactly one \r, also when the body already ends with \par: "\pard
// a\par\pard b\par" gives "a\rb\r", not a second \r. Cells end in "\r\x07" and a row end adds one
// more "\r\x07". Expected strings are split into adjacent u"..." literals wherever a \x escape is
// followed by a hex digit, because a hex escape takes every hex digit after it: u"\x0bc" would be
// one character, not \x0b then c.
const TextCase kTextCases[] = {
    { "EveryParagraphEndsWithCr", "\\pard a\\par\\pard b\\par", u"a\rb\r" },
    { "SpaceAfterAControlWordIsItsDelimiter", "\\b bold\\b0  two\\i1 x\\i0", u"bold twox\r" },
    { "LineEndsInTheFileAreNotText", "a\r\nb\nc\rd", u"abcd\r" },
    { "BackslashLineEndIsAParagraph", "a\\\nb\\\r\nc", u"a\rb\rc\r" },
    { "BreaksAndTabs", "a\\tab b\\line c\\page d\\column e\\sect f",
        u"a\tb\x0b"
        u"c\x0c"
        u"d\x0e"
        u"e\x0c"
        u"f\r" },
    { "ControlSymbols", "a\\~b\\_c\\-d\\\\e\\{f\\}g\\:h\\|i",
        u"a\u00a0"
        u"b\x1e"
        u"c\x1f"
        u"d\\e{f}ghi\r" },
    { "NamedCharacters",
        "\\lquote x\\rquote \\ldblquote y\\rdblquote \\emdash\\endash\\bullet\\enspace\\emspace",
        u"\u2018x\u2019\u201Cy\u201D\u2014\u2013\u2022\u2002\u2003\r" },
    { "LiteralTabIsATabOtherControlBytesAreNot",
        "a\tb\x01"
        "c",
        u"a\tbc\r" },
    { "TableCellsAndRowEnd", "\\trowd\\cellx100\\cellx200\\pard\\intbl a\\cell b\\cell\\row\\pard c\\par",
        u"a\r\x07"
        u"b\r\x07\r\x07"
        u"c\r" },
    { "CellWithTwoParagraphs", "\\intbl x\\par y\\cell\\row\\pard\\par", u"x\ry\r\x07\r\x07\r" },
    { "EmptyCells", "\\intbl\\cell\\cell\\row\\intbl\\cell\\cell\\row\\pard\\par",
        u"\r\x07\r\x07\r\x07\r\x07\r\x07\r\x07\r" },
    { "NestedTable",
        "\\intbl o\\par\\itap2 i1\\nestcell "
        "i2\\nestcell{\\*\\nesttableprops\\trowd\\cellx100\\cellx200\\nestrow}"
        "{\\nonesttables\\par}\\pard\\intbl\\itap1\\cell\\row\\pard\\par",
        u"o\ri1\r\x07i2\r\x07\r\x07\r\x07\r\x07\r" },
    { "HexBytesInTheDocumentCodePage", "caf\\'e9 \\'80\\'E9", u"caf\u00e9 \u20ac\u00e9\r" },
    { "AnsiCodePageOfTheDocument", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\par}",
        u"\u041f\u0440\u0438\r" },
    { "FontCharsetChoosesTheCodePageInItsGroup", "{\\f1 \\'cf\\'f0\\'e8}\\'e9\\f1\\'e9\\plain\\'e9",
        u"\u041f\u0440\u0438\u00e9\u0439\u00e9\r" },
    { "UnknownCodePagesReadAsWindows1252", "{\\rtf1\\ansi\\ansicpg12345{\\fonttbl{\\f0\\cpg99 X;}}\\f0\\'e9}",
        u"\u00e9\r" },
    { "FontCodePageOverridesItsCharset", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0\\cpg1253 G;}}\\f0\\'e1}",
        u"\u03b1\r" },
    { "DefaultFontCharset", "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f1\\fcharset238 CE;}}\\'9a\\'e8}",
        u"\u0161\u010d\r" },
    { "SymbolFontGivesPrivateUseCharacters", "{\\f2 \\'b7J}", u"\uf0b7\uf04a\r" },
    { "DoubleByteCodePageTakesPairs", "{\\f3 \\'82\\'a0\\'82\\'a2\\'83@x}", u"\u3042\u3044\u30a1x\r" },
    { "LeadByteWithoutTrailByte", "{\\f3 a\\'82}\\par", u"a\ufffd\r" },
    { "UnicodeWithItsFallbackSkipped", "\\u8364\\'80 x\\u233 e rest", u"\u20ac x\u00e9 rest\r" },
    { "UnicodeSkipCountIsGroupScoped", "{\\uc2\\u12354\\'82\\'a0}\\u8364?{\\uc0\\u233}e",
        u"\u3042\u20ac\u00e9"
        u"e\r" },
    { "FallbackEndsWithItsGroup", "{\\uc3\\u233 e}f",
        u"\u00e9"
        u"f\r" },
    { "FallbackCountsControlWords", "\\uc2\\u233\\tab\\par x", u"\u00e9x\r" },
    { "NegativeUnicodeAndSurrogatePairs", "\\u-3913?\\u-10179?\\u-8704?", u"\uf0b7\U0001F600\r" },
    { "BrokenSurrogatesBecomeReplacementCharacters", "\\u-10179?x\\u-8704?", u"\ufffdx\ufffd\r" },
    { "NonTextDestinationsLeftOut",
        "{\\*\\unknown hidden}a{\\info{\\title T}{\\author A}}b{\\header h}{\\footerl f}c{\\footnote\\ftnalt "
        "n}d"
        "{\\*\\atnid x}{\\annotation x}{\\pict\\wmetafile8 0123ab}e{\\*\\generator Writer;}{\\xe{\\v entry}}"
        "{\\*\\bkmkstart b}f{\\*\\bkmkend b}",
        u"abcdef\r" },
    { "FieldResultKeptInstructionLeftOut",
        "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}} {\\field{\\fldinst PAGE}{\\fldrslt 7}}",
        u"link 7\r" },
    { "ObjectKeepsItsResult", "{\\object\\objemb{\\*\\objclass Word}{\\*\\objdata 0102}{\\result res}}",
        u"res\r" },
    { "TextBoxesAndDrawingObjectsLeftOut",
        "a{\\shp{\\*\\shpinst{\\sp{\\sn t}{\\sv v}}{\\shptxt box}}{\\shprslt{\\*\\do\\dptxbx{box}}}}b"
        "{\\*\\shppict{\\pict 00}}{\\nonshppict{\\pict 00}}c",
        u"abc\r" },
    { "ListNumbersLeftOut", "{\\listtext\\pard 1.\\tab}item\\par{\\pntext\\f2 \\'b7\\tab}bullet\\par",
        u"item\rbullet\r" },
    { "HiddenAndDeletedTextLeftOut", "a{\\v hid}b\\v c\\v0 d{\\deleted gone}e{\\revised new}\\v\\plain f",
        u"abdenewf\r" },
    { "DeletedOrHiddenParagraphMarkJoins", "one{\\deleted\\par}two{\\v\\par}three{\\v\\sect}four",
        u"onetwothree\x0c"
        u"four\r" },
    { "StyleSeparatorJoinsTheHeadingToItsText", "\\pard Definitions.{\\v\\par}\\pard  In this agreement\\par",
        u"Definitions. In this agreement\r" },
    { "HiddenParagraphVanishesWithItsMark", "a\\par\\v secret\\par\\v0 b\\par", u"a\rb\r" },
    { "HiddenCharacterStyle",
        "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}{\\*\\cs10 \\additive Default Paragraph Font;}"
        "{\\*\\cs11 \\additive\\v\\sbasedon10 Hidden;}{\\*\\cs12 \\additive\\sbasedon11 Secret;}"
        "{\\*\\cs13 \\additive\\v0\\sbasedon11 Shown;}{\\s2\\v Heading;}}"
        "a{\\cs11 b}{\\cs12 c}{\\cs13 d}{\\cs10 e}{\\s2 f}{\\cs99 g}{\\cs11 h\\par}i}",
        u"adefgi\r" },
    { "CharacterStylesBasedOnEachOther",
        "{\\rtf1{\\stylesheet{\\*\\cs1 \\additive\\sbasedon2 A;}{\\*\\cs2 \\additive\\sbasedon1 B;}"
        "{\\*\\cs3 \\additive\\sbasedon1 C;}{\\*\\cs4 \\additive\\v\\sbasedon4 D;}}"
        "a{\\cs1 b}{\\cs2 c}{\\cs1 d}{\\cs3 e}{\\cs4 f}{\\cs3 g}}",
        u"abcdeg\r" },
    { "AStyleSheetLaterRedefinesAStyle",
        "{\\rtf1{\\stylesheet{\\*\\cs1 \\additive\\v A;}}a{\\cs1 b}"
        "{\\stylesheet{\\*\\cs1 \\additive\\v0 A;}}{\\cs1 c}}",
        u"ac\r" },
    { "BinaryDataSkippedExactly", "a{\\pict\\bin4 {}\\\\}b\\bin3 {}\\c\\bin0 d\\bin-5 e", u"abcde\r" },
    { "UnicodePairReadsTheUnicodeTwin", "{\\upr{ansi}{\\*\\ud{\\u1055?ni}}}!", u"\u041fni!\r" },
    { "TextAfterTheDocumentGroupIgnored", "{\\rtf1 a}junk{b}", u"a\r" },
    { "MissingClosingBracesAreForgiven", "{\\rtf1 a\\par {\\b b", u"a\rb\r" },
    { "LongUnknownControlWordsAndParameters",
        "\\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1 x\\fs-99999999999999999999 y"
        "\\u99999999999999999999 z",
        u"xy\ufffd\r" },
};

// Each case runs as Mapping/RtfText.MatchesWordsRangeText/<name>.
INSTANTIATE_TEST_SUITE_P(Mapping, RtfText, ::testing::ValuesIn(kTextCases),
    [](const auto& info) { return std::string(info.param.name); });

// A document as scripts/rtfdoc.py writes it: paragraphs, a table, characters as \'hh and \uN?.
TEST(RtfText, DocumentWrittenBySampleScript)
{
    // Reads a file from the test data by path through makeDefaultDocumentReader(), and stops with
    // the reader's reason if that fails.
    const DocumentText result = makeDefaultDocumentReader()->read(
        test::dataPath(QStringLiteral("rtfdoc_paragraphs_table_unicode.rtf")));
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    // The table gives "Item" and "Owner" as two cells then the row end, and "Budget", an empty
    // cell, then the row end; \x0b is the character \line gives in BreaksAndTabs, split from
    // "break" since b is a hex digit.
    const char16_t expected[]
        = u"Minutes of the meeting\r"
          u"Caf\u00e9 \u2013 na\u00efve \u201cquoted\u201d \u0416\u0443\u043a \u4e2d\u6587 \U0001F600\r"
          u"Item\r\x07Owner\r\x07\r\x07"
          u"Budget\r\x07\r\x07\r\x07"
          u"Tab\there, a\x0b"
          u"break, {braces} and back\\slash.\r";
    EXPECT_EQ(visible(result.text).toStdString(), visible(QString::fromUtf16(expected)).toStdString());
}

// A damaged read must have failure Damaged, a detail containing detailPart as a substring (the
// calls below pass whole messages or just their start), and no partial text. The enum is compared
// as int so a mismatch prints numbers.
void expectDamaged(const DocumentText& result, const char* detailPart)
{
    EXPECT_EQ(static_cast<int>(result.failure), static_cast<int>(ReadFailure::Damaged))
        << result.reason().toStdString();
    EXPECT_TRUE(result.detail.contains(QString::fromUtf8(detailPart))) << result.reason().toStdString();
    EXPECT_TRUE(result.text.isEmpty());
}

TEST(HostileRtf, DeepNestingIsCappedWithoutRecursion)
{
    // nested(d) puts d inner groups inside the document group, d + 1 levels in all: nested(9999)
    // reaches exactly 10000 and is read, nested(10000) reaches 10001. Offset 10006 follows:
    // "{\rtf1 " takes offsets 0 to 6, the k-th inner brace sits at 6 + k and opens level k + 1, so
    // level 10001 opens at 6 + 10000.
    const auto nested = [](int depth) {
        return "{\\rtf1 " + QByteArray(depth, '{') + "deep" + QByteArray(depth, '}') + "}";
    };
    // Ten thousand levels are read (with the document group itself)...
    const DocumentText accepted = readBytes(nested(9999));
    ASSERT_TRUE(accepted.ok()) << accepted.reason().toStdString();
    EXPECT_EQ(accepted.text, QStringLiteral("deep\r"));
    // ...deeper is reported, also a million levels, and a million unclosed ones.
    expectDamaged(readBytes(nested(10000)), "groups nested deeper than 10000 levels at offset 10006");
    expectDamaged(readBytes(nested(1000000)), "groups nested deeper than 10000 levels");
    // A million opening braces with no closing ones must hit the same depth report, not be read as
    // a file whose missing braces are forgiven.
    expectDamaged(readBytes("{\\rtf1 " + QByteArray(1000000, '{')), "groups nested deeper than 10000 levels");
}

TEST(HostileRtf, BinaryDataRunningPastTheEnd)
{
    // Offsets count from 0: \bin999 starts at offset 14 of this 26-byte input, and 999 bytes are
    // asked for when only 4 remain after its space delimiter.
    expectDamaged(readBytes("{\\rtf1 a{\\pict\\bin999 xx}}"),
        "\\bin999 at offset 14 runs past the end of the file (26 bytes)");
    // A count too large for any integer type is reported the same way, not read as a small or
    // negative count (\bin-5 in the table reads nothing).
    expectDamaged(readBytes("{\\rtf1 a\\bin99999999999999999999 x}"), "runs past the end of the file");
    // Exactly to the end is data, not damage: the file then ends inside a picture.
    expectDamaged(
        readBytes("{\\rtf1 a{\\pict\\bin3 }}}"), "the file ends inside a group that is not body text");
}

TEST(HostileRtf, UnicodeSkipCountAbuse)
{
    // A huge skip count passes over the rest of its group only; a negative one is none.
    DocumentText result = readBytes("{\\rtf1 {\\uc2147483647\\u65 xyz\\par\\'41}after{\\uc-7\\u66 c}}");
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(result.text, QStringLiteral("AafterBc\r"));
}

TEST(HostileRtf, EveryTruncationGivesTextOrDamage)
{
    const QByteArray full = document(
        "{\\field{\\*\\fldinst HYPERLINK}{\\fldrslt link}}\\par{\\pict\\bin6 {{{{{{}\\intbl a\\cell\\row"
        "{\\f3 \\'82\\'a0}\\uc2\\u12354\\'82\\'a0\\par{\\upr{x}{\\*\\ud{y}}}");
    const DocumentText whole = readBytes(full);
    ASSERT_TRUE(whole.ok()) << whole.reason().toStdString();
    EXPECT_EQ(whole.text, QString::fromUtf16(u"link\ra\r\x07\r\x07\u3042\u3042\ry\r"));
    // Every prefix from 5 bytes up gives either text that is empty or ends in \r and is at most
    // one character longer than the whole text, or a Damaged failure with some detail; each
    // expectation prints the length on failure.
    for (qsizetype length = 5; length < full.size(); ++length) {
        const DocumentText part = readBytes(full.left(length));
        if (part.ok()) {
            EXPECT_TRUE(part.text.isEmpty() || part.text.endsWith(QChar(13))) << length;
            EXPECT_LE(part.text.size(), whole.text.size() + 1) << length;
        } else {
            EXPECT_EQ(static_cast<int>(part.failure), static_cast<int>(ReadFailure::Damaged)) << length;
            EXPECT_FALSE(part.detail.isEmpty()) << length;
        }
    }
    // Cut inside the font table or the picture: damage, not a document without its text.
    expectDamaged(readBytes(full.left(60)), "the file ends inside a group that is not body text");
    // The cut keeps "\bin6", its space and two of its six data bytes: 5 + 1 + 2 = 8.
    expectDamaged(readBytes(full.left(full.indexOf("\\bin6") + 8)), "runs past the end of the file");
}

TEST(HostileRtf, LargeFlatInputsReadInLinearTime)
{
    // One control word a megabyte long, a megabyte of \'hh in a double-byte font, and
    // a megabyte of fallback skipping: each is read in one pass.
    const QByteArray longWord = "{\\rtf1 \\" + QByteArray(1 << 20, 'a') + " text}";
    DocumentText result = readBytes(longWord);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.text, QStringLiteral("text\r"));

    // Font 3 is declared with \fcharset128; each of the 100000 pairs \'82\'a0 decodes to one
    // U+3042.
    QByteArray pairs = "{\\rtf1 {\\fonttbl{\\f3\\fcharset128 M;}}\\f3 ";
    for (int i = 0; i < 100000; ++i)
        pairs += "\\'82\\'a0";
    result = readBytes(pairs + "}");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.text, QString(100000, QChar(0x3042)) + QChar(13));

    QByteArray unicode = "{\\rtf1 \\uc3 ";
    for (int i = 0; i < 100000; ++i)
        unicode += "\\u233 abc";
    result = readBytes(unicode + "}");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.text, QString(100000, QChar(0xE9)) + QChar(13));
}

} // namespace
} // namespace lexomira
