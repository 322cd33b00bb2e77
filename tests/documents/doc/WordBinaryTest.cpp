// The Word binary reader's text: Word 97-2003 pieces (compressed and UTF-16), Word 6/95 and
// Word for Windows 2.0 text, mapped like the .docx reader's (fields, cells, specials), and the
// encrypted documents refused.
#include "PackageBuilder.h"
#include "ReaderChecks.h"

#include "documents/DocumentReader.h"

#include <gtest/gtest.h>

#include <QString>

namespace lexomira {
namespace {

using test::readBytes;

using test::WordCharacterRun;
using test::WordDocumentPlan;
using test::WordPiece;

// Wraps a char16_t literal, so escapes such as \x07 and characters outside Latin-1 reach QString
// as exact UTF-16.
QString u(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// One mapping case: the pieces for the builder and the text the reader must give.
struct MappingCase {
    const char* name;
    std::vector<WordPiece> pieces;
    const char16_t* expected;
};

class WordMapping : public ::testing::TestWithParam<MappingCase> { };

TEST_P(WordMapping, GivesWordsText)
{
    const MappingCase& c = GetParam();
    for (std::uint16_t nFib : { 193, 104 }) { // Word 97-2003, and Word 95 (8-bit pieces)
        // Word 95 pieces are 8-bit only, so a case with any UTF-16 piece runs at nFib 193 alone.
        if (nFib == 104 && std::any_of(c.pieces.begin(), c.pieces.end(), [](const WordPiece& p) {
                return !p.compressed;
            }))
            continue;
        SCOPED_TRACE(nFib);
        WordDocumentPlan plan;
        plan.pieces = c.pieces;
        plan.nFib = nFib;
        const DocumentText result = readBytes(test::makeWordDocument(plan));
        ASSERT_TRUE(result.ok()) << result.reason().toStdString();
        // Exact equality, so every mark and control character counts.
        EXPECT_EQ(result.text, u(c.expected));
    }
}

// Rules these cases pin down: a cell or row mark 7 comes out as CR then 7 ("a\x07" gives
// "a\r\x07"). A field keeps only what lies between its separator 0x14 and its end 0x15, or nothing
// without a separator, also when nested or split across pieces. Stray field marks vanish.
// Characters 1 to 6 and 8 are dropped, while tab, 0x0B, 0x0C, 0x0E, 0x1E, 0x1F and the no-break
// space stay. A missing final CR is added, and no pieces give empty text.
const MappingCase kMappingCases[] = {
    { "CompressedWindows1252", { { u(u"\u20AC 5 \u201Cquoted\u201D \u2013 caf\u00E9\r") } },
        u"\u20AC 5 \u201Cquoted\u201D \u2013 caf\u00E9\r" },
    { "Utf16Piece",
        { { u(u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u4E2D\u6587 \U0001F600\r"), false } },
        u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u4E2D\u6587 \U0001F600\r" },
    { "MixedPieces", { { u(u"one ") }, { u(u"\u0434\u0432\u0430 "), false }, { u(u"three\r") } },
        u"one \u0434\u0432\u0430 three\r" },
    { "ControlCharactersKept",
        { { u(u"a\tb\x0B"
              u"c\x0C"
              u"d\x0E"
              u"e\x1E"
              u"f\x1F"
              u"g\u00A0h\r") } },
        u"a\tb\x0B"
        u"c\x0C"
        u"d\x0E"
        u"e\x1E"
        u"f\x1F"
        u"g\u00A0h\r" },
    { "CellsAndRows",
        { { u(u"a\x07"
              u"b\x07\x07"
              u"x\ry\x07"
              u"z\x07\x07\r") } },
        u"a\r\x07"
        u"b\r\x07\r\x07"
        u"x\ry\r\x07"
        u"z\r\x07\r\x07\r" },
    { "FieldKeepsResultOnly",
        { { u(u"p\x13 PAGE \x14"
              u"7\x15q\r") } },
        u"p7q\r" },
    { "FieldWithoutResult", { { u(u"x\x13 XE \"entry\" \x15y\r") } }, u"xy\r" },
    { "FieldNestedInInstruction", { { u(u"\x13 IF \x13 DATE \x14today\x15 = 1 \x14out\x15\r") } }, u"out\r" },
    { "FieldNestedInResult",
        { { u(u"\x13 TOC \x14"
              u"A\x13 PAGEREF x \x14"
              u"B\x15"
              u"C\x15\r") } },
        u"ABC\r" },
    { "FieldResultAcrossParagraphs", { { u(u"\x13 TOC \\o \x14one\rtwo\x15\rafter\r") } },
        u"one\rtwo\rafter\r" },
    { "FieldAcrossPieces", { { u(u"a\x13 HYPER") }, { u(u"LINK \"x\" \x14link\x15"), false }, { u(u"b\r") } },
        u"alinkb\r" },
    { "UnbalancedFieldMarks",
        { { u(u"a\x15"
              u"b\x14"
              u"c\x13"
              u"d\r") } },
        u"abc\r" },
    { "SpecialCharactersDropped",
        { { u(u"a\x01"
              u"b\x02"
              u"c\x05"
              u"d\x08"
              u"e\x03\x04\x06"
              u"f\r") } },
        u"abcdef\r" },
    { "FinalMarkAdded", { { u(u"no mark") } }, u"no mark\r" },
    { "Empty", {}, u"" },
};

// Names each instance after its case, e.g. Pieces/WordMapping.GivesWordsText/FieldKeepsResultOnly.
INSTANTIATE_TEST_SUITE_P(Pieces, WordMapping, ::testing::ValuesIn(kMappingCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WordBinary, OnlyTheMainStory)
{
    // Footnote and header text follows the main text in the same pieces; ccpText ends the main story.
    WordDocumentPlan plan;
    plan.pieces = { { u(u"main ") }, { u(u"text\rnote one\r"), false }, { u(u"header\r") } };
    // The last 16 characters, "note one\r" (9) and "header\r" (7), fall after the main story. The
    // 26 characters in all, less 16, leave the 10 of "main text\r".
    plan.trailingStory = 16;
    const DocumentText result = readBytes(test::makeWordDocument(plan));
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(result.text, u(u"main text\r"));
}

// Property lists in either numbering: Word 97-2003's two-byte modifiers, or Word 6/95's one-byte ones.
struct Sprms {
    bool word6;
    // The two-byte Word 97-2003 code or the one-byte Word 6/95 code, each followed by operand 1.
    QByteArray deleted() const { return word6 ? QByteArray("\x41\x01", 2) : QByteArray("\x00\x08\x01", 3); }
    QByteArray vanish(char value) const
    {
        // The code, then a one-byte operand. The cases use 0 (shown), 1 (hidden) and 0x81, which
        // per the stylesheet comment gives the opposite of the style's setting; 0x80 appears in
        // CharacterStyles.
        return (word6 ? QByteArray("\x5C", 1) : QByteArray("\x3C\x08", 2)) + value;
    }
    QByteArray style(char istd) const
    {
        // The istd follows the code as two little-endian bytes, so only values below 256 can be
        // built.
        return (word6 ? QByteArray("\x50", 1) : QByteArray("\x30\x4A", 2)) + istd + '\0';
    }
    // Properties as Word writes them around the one that matters: bold, and one of variable length.
    QByteArray others() const
    {
        // Placed before or after the property under test, so the reader must step over them, the
        // variable-length one included.
        return word6 ? QByteArray("\x55\x01\x4A\x03\x00\x00\xB0", 7)
                     : QByteArray("\x35\x08\x01\x46\xCA\x02\x10\x00", 8);
    }
};

TEST(WordBinary, CharacterPropertiesDropDeletedAndHiddenText)
{
    for (std::uint16_t nFib : { 193, 104 }) {
        SCOPED_TRACE(nFib);
        // `word6` follows nFib, so every case runs once in each numbering.
        const Sprms p { nFib == 104 };
        // Styles by istd: 0 Normal, 1 a hidden character style, 2 based on it, 3 and 4 based on it but
        // shown (said outright, or as the opposite of the base).
        const QByteArray stylesheet
            = test::makeWordStylesheet({ { 1, 0xFFF, {} }, { 2, 0xFFF, p.vanish(1) }, { 2, 1, {} },
                                           { 2, 1, p.vanish(0) }, { 2, 1, p.vanish('\x81') } },
                p.word6);
        // In CharacterStyles each character 0 to 9 has its own run. 1 (istd 1, hidden) and 2
        // (based on it) go, while 3 and 4 stay, being shown by their styles. 5 stays because
        // vanish 0 follows style 1, and 6 goes with 0x80 before style 1. 7 stays because 0x81
        // flips style 1's hidden. 8 stays with istd 9, which the sheet lacks, and 9 goes with
        // style 2 after the others. Hence "034578\r".
        struct Case {
            const char* name;
            std::vector<WordPiece> pieces;
            std::vector<WordCharacterRun> runs;
            const char16_t* expected;
        } cases[] = {
            { "Deleted", { { u(u"keep gone kept\r") } }, { { 5, 10, p.others() + p.deleted() } },
                u"keep kept\r" },
            { "Hidden", { { u(u"keep gone kept\r") } }, { { 5, 10, p.vanish(1) + p.others() } },
                u"keep kept\r" },
            { "ToggleOffKeeps", { { u(u"keep this\r") } }, { { 5, 9, p.vanish(0) }, { 0, 4, p.others() } },
                u"keep this\r" },
            { "OppositeOfStyle", { { u(u"ab\r") } }, { { 1, 2, p.vanish('\x81') } }, u"a\r" },
            { "AcrossPieces", { { u(u"one tw") }, { u(u"o three\r") } }, { { 4, 8, p.deleted() } },
                u"one three\r" },
            { "DeletedField",
                { { u(u"a\x13 PAGE \x14"
                      u"1\x15"
                      u"b\r") } },
                { { 1, 11, p.deleted() } }, u"ab\r" },
            // A hidden paragraph mark (Word's style separator) joins its paragraph to the next, as a deleted
            // one does.
            { "HiddenParagraphMarkJoins", { { u(u"Definitions.\r In this agreement\r") } },
                { { 12, 13, p.vanish(1) } }, u"Definitions. In this agreement\r" },
            { "DeletedParagraphMarkJoins", { { u(u"one\rtwo\r") } }, { { 3, 4, p.deleted() } }, u"onetwo\r" },
            // Hidden text in a table leaves the cells; a deleted row goes whole.
            { "HiddenTableKeepsItsCells",
                { { u(u"a\x07"
                      u"b\x07\x07"
                      u"after\r") } },
                { { 0, 5, p.vanish(1) } },
                u"\r\x07\r\x07\r\x07"
                u"after\r" },
            { "DeletedRowGoes",
                { { u(u"a\x07"
                      u"b\x07\x07"
                      u"after\r") } },
                { { 0, 5, p.deleted() } }, u"after\r" },
            { "CharacterStyles", { { u(u"0123456789\r") } },
                { { 1, 2, p.style(1) }, { 2, 3, p.style(2) }, { 3, 4, p.style(3) }, { 4, 5, p.style(4) },
                    { 5, 6, p.style(1) + p.vanish(0) }, { 6, 7, p.vanish('\x80') + p.style(1) },
                    { 7, 8, p.style(1) + p.vanish('\x81') }, { 8, 9, p.style(9) },
                    { 9, 10, p.others() + p.style(2) } },
                u"034578\r" },
        };
        // HiddenTableKeepsItsCells drops "a" and "b" but keeps all three marks as CR 7. The same
        // run marked deleted in DeletedRowGoes removes the row together with its marks.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            WordDocumentPlan plan;
            plan.nFib = nFib;
            plan.pieces = c.pieces;
            plan.characterRuns = c.runs;
            plan.stylesheet = stylesheet;
            const DocumentText result = readBytes(test::makeWordDocument(plan));
            ASSERT_TRUE(result.ok()) << result.reason().toStdString();
            EXPECT_EQ(test::visible(result.text).toStdString(), test::visible(u(c.expected)).toStdString());
        }
    }
}

TEST(WordBinary, SymbolStandsForItsPlaceholder)
{
    WordDocumentPlan plan;
    // A UTF-16 piece. The run over character 2, the "(", adds a symbol property after the bold one
    // that opens Sprms::others.
    plan.pieces = { { u(u"40(C\r"), false } };
    plan.characterRuns
        = { { 2, 3, QByteArray("\x35\x08\x01", 3) + QByteArray("\x09\x6A\x02\x00\xB0\xF0", 6) } };
    const DocumentText result = readBytes(test::makeWordDocument(plan));
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    // The symbol list's last two bytes, read little-endian, are 0xF0B0: the character that
    // replaces "(" while the rest stays.
    EXPECT_EQ(result.text, u(u"40\uF0B0C\r"));
}

TEST(WordBinary, PiecePropertiesDropDeletedAndHiddenPieces)
{
    // A fast-saved document may mark a whole piece deleted or hidden in the piece table itself.
    WordDocumentPlan plan;
    // The deleted piece adds Sprms::deleted after bold, and the UTF-16 hidden piece has vanish
    // 0x81, the opposite of not hidden. "shown\r" has vanish 0. Only the first and last pieces
    // remain.
    plan.pieces = { { u(u"kept "), true, QByteArray("\x35\x08\x01", 3) },
        { u(u"deleted "), true, QByteArray("\x35\x08\x01\x00\x08\x01", 6) },
        { u(u"hidden "), false, QByteArray("\x3C\x08\x81", 3) },
        { u(u"shown\r"), true, QByteArray("\x3C\x08\x00", 3) } };
    const DocumentText result = readBytes(test::makeWordDocument(plan));
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(result.text, u(u"kept shown\r"));
}

TEST(WordBinary, NestedTableCellsEndWithCellMarks)
{
    // A nested table's cell and row ends are paragraph marks with properties saying so; the text
    // is then the same as the .docx reader's for the same table.
    const QByteArray innerCell("\x4B\x24\x01", 3), innerRow("\x4C\x24\x01", 3), notInner("\x4B\x24\x00", 3);
    WordDocumentPlan plan;
    plan.pieces = { { u(u"o\ri1\ri2\r\r\x07\x07\r") } };
    // "o\r" (0-2) is plain, "i1\r" (2-5) and "i2\r" (5-8) are inner cells, and "\r" (8-9) is the
    // inner row end. A 7 follows each inner mark in the result, and the outer cell's and row's own
    // 7s each come out as CR 7.
    plan.paragraphRuns = { { 0, 2, notInner }, { 2, 5, innerCell }, { 5, 8, innerCell }, { 8, 9, innerRow } };
    const DocumentText result = readBytes(test::makeWordDocument(plan));
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(result.text, u(u"o\ri1\r\x07i2\r\x07\r\x07\r\x07\r\x07\r"));
}

TEST(WordBinary, Word6PieceTable)
{
    // A fast-saved Word 6 file: pieces out of stream order are read in text order.
    WordDocumentPlan plan;
    plan.nFib = 101;
    plan.pieces = { { u(u"first ") }, { u(u"second\r") } };
    plan.patch = [](QByteArray& document, QByteArray&) {
        // Swap the two pieces' text in the stream and their descriptors.
        const qsizetype text = test::kWordTextStart;
        // "first " is 6 bytes and "second\r" 7, both compressed, so the swap moves 13 bytes.
        const QByteArray first = document.mid(text, 6), second = document.mid(text + 6, 7);
        document.replace(text, 13, second + first);
        // The Word 6 FIB keeps the piece table's offset at 0x160.
        const auto clx = static_cast<qsizetype>(test::readLe32(document, 0x160));
        // Past the 0x02 byte and four-byte length (5) and the three CPs (12), the first
        // descriptor's file offset is two bytes in. "first " now starts 7 bytes after the text
        // start, behind "second\r".
        test::writeLe32(document, clx + 5 + 12 + 2, static_cast<std::uint32_t>(text + 7));
        // The second descriptor, 8 bytes on, now points at the text start.
        test::writeLe32(document, clx + 5 + 12 + 8 + 2, static_cast<std::uint32_t>(text));
    };
    const DocumentText result = readBytes(test::makeWordDocument(plan));
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(result.text, u(u"first second\r"));
}

TEST(WordBinary, StreamNamesWithoutCase)
{
    WordDocumentPlan plan;
    plan.pieces = { { u(u"lower case streams\r") } };
    QByteArray file = test::makeWordDocument(plan);
    for (const char* name : { "WordDocument", "1Table" }) {
        QByteArray utf16;
        for (const char* c = name; *c; ++c)
            utf16 += QByteArray(1, *c) + QByteArray(1, '\0');
        // Directory names are UTF-16LE, so the lower-case bytes replace each name in place. The
        // reader must then find both streams without regard to case.
        file.replace(utf16, utf16.toLower());
    }
    const DocumentText result = readBytes(file);
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(result.text, u(u"lower case streams\r"));
}

TEST(WordBinary, EncryptedDocumentsArePasswordProtected)
{
    for (std::uint16_t nFib : { 193, 104 }) {
        // Each of the two flag bits alone, and both together, must be refused in both FIB
        // versions.
        for (std::uint16_t flag : { 0x0100, 0x0100 | 0x8000, 0x8000 }) {
            SCOPED_TRACE(testing::Message() << nFib << " " << flag);
            WordDocumentPlan plan;
            plan.pieces = { { u(u"secret\r") } };
            plan.nFib = nFib;
            plan.extraFlags = flag;
            const DocumentText result = readBytes(test::makeWordDocument(plan));
            EXPECT_EQ(static_cast<int>(result.failure), static_cast<int>(ReadFailure::PasswordProtected));
            EXPECT_EQ(result.reason(), QStringLiteral("password-protected: encrypted Word document"));
            EXPECT_TRUE(result.text.isEmpty());
        }
    }
}

// A minimal Word for Windows 2.0 file: 0x80 header bytes with the magic at byte 0 and `flags` at
// 0x0A. The text's start (0x80, right after the header) is at 0x18, its end at 0x1C and its length
// at 0x34; for "text\r" the end is 0x85.
QByteArray wordForWindows2(const QByteArray& text, std::uint16_t flags)
{
    QByteArray file(0x80, '\0');
    file[0] = '\xDB';
    file[1] = '\xA5';
    file[2] = 0x2D;
    test::writeLe16(file, 0x0A, flags);
    test::writeLe32(file, 0x18, 0x80);
    test::writeLe32(file, 0x1C, static_cast<std::uint32_t>(0x80 + text.size()));
    test::writeLe32(file, 0x34, static_cast<std::uint32_t>(text.size()));
    return file + text + QByteArray(64, '\x55'); // formatting after the text
}

TEST(WordBinary, WordForWindows2)
{
    // Bytes 0xE9, 0x93 and 0x94 come out as é and curly quotes, as in Windows-1252, and cell and
    // row marks as CR 7, as in the later formats.
    const DocumentText plain = readBytes(wordForWindows2("caf\xE9 \x93x\x94\x07y\x07\x07\rend\r", 0));
    ASSERT_TRUE(plain.ok()) << plain.reason().toStdString();
    EXPECT_EQ(plain.text, u(u"caf\u00E9 \u201Cx\u201D\r\x07y\r\x07\r\x07\rend\r"));

    // Flag 0x0004, fast-saved, is refused as unsupported; 0x0100 is refused as password-protected.
    const DocumentText fastSaved = readBytes(wordForWindows2("text\r", 0x0004));
    EXPECT_EQ(static_cast<int>(fastSaved.failure), static_cast<int>(ReadFailure::UnsupportedFormat));
    EXPECT_EQ(fastSaved.detail, QStringLiteral("fast-saved Word for Windows 1.x/2.0 document"));
    EXPECT_EQ(static_cast<int>(readBytes(wordForWindows2("text\r", 0x0100)).failure),
        static_cast<int>(ReadFailure::PasswordProtected));

    QByteArray pastEnd = wordForWindows2("text\r", 0);
    // A length of 65536 characters, where only 5 text bytes and 64 trailing bytes follow the
    // header.
    test::writeLe32(pastEnd, 0x34, 0x10000);
    const DocumentText damaged = readBytes(pastEnd);
    EXPECT_EQ(static_cast<int>(damaged.failure), static_cast<int>(ReadFailure::Damaged));
    EXPECT_EQ(damaged.detail, QStringLiteral("Word for Windows 1.x/2.0 document: text points past the end"));
}

} // namespace
} // namespace lexomira
