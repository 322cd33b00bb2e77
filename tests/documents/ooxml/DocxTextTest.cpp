// The text a .docx gives: Word's whole-document text of the main story, built from small bodies.
#include "PackageBuilder.h"
#include "ReaderChecks.h"

#include "documents/DocumentReader.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstring>

namespace lexomira {
namespace {

using test::readBytes;
using test::visible;

using test::makeDocx;

struct TextCase {
    const char* name;
    const char* body; // children of w:body
    const char16_t* text; // the expected text, control characters spelled out
};

class DocxText : public ::testing::TestWithParam<TextCase> { };

TEST_P(DocxText, MatchesWordsRangeText)
{
    const TextCase& c = GetParam();
    const DocumentText result = readBytes(makeDocx(QString::fromUtf8(c.body)));
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(visible(result.text).toStdString(), visible(QString::fromUtf16(c.text)).toStdString());
}

#define P(x) "<w:p>" x "</w:p>"
#define R(x) "<w:r>" x "</w:r>"
#define T(x) "<w:r><w:t>" x "</w:t></w:r>"
#define FIELD_BEGIN R("<w:fldChar w:fldCharType=\"begin\"/>")
#define FIELD_SEP R("<w:fldChar w:fldCharType=\"separate\"/>")
#define FIELD_END R("<w:fldChar w:fldCharType=\"end\"/>")
#define INSTR(x) R("<w:instrText xml:space=\"preserve\">" x "</w:instrText>")
#define CELL(x) "<w:tc><w:tcPr><w:tcW w:w=\"100\" w:type=\"dxa\"/></w:tcPr>" x "</w:tc>"
#define ROW(x) "<w:tr><w:trPr/>" x "</w:tr>"
#define TABLE(x) "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid>" x "</w:tbl>"

const TextCase kTextCases[] = {
    { "RunsJoinWithoutSpaces", P(T("Hel") T("lo")), u"Hello\r" },
    { "EveryParagraphEndsWithCr", P(T("a")) "<w:p/>" P(T("b")) "<w:sectPr/>", u"a\r\rb\r" },
    { "EmptyBodyGivesEmptyText", "<w:sectPr/>", u"" },
    { "TabInRunButNotTabStops",
        P("<w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>" R(
            "<w:t>a</w:t><w:tab/><w:t>b</w:t>")),
        u"a\tb\r" },
    { "Breaks",
        P(R("<w:t>a</w:t><w:br/><w:t>b</w:t><w:br w:type=\"page\"/><w:t>c</w:t><w:br w:type=\"column\"/>"
            "<w:t>d</w:t><w:br w:type=\"textWrapping\" w:clear=\"all\"/><w:t>e</w:t><w:cr/><w:t>f</w:t>")),
        u"a\x0b"
        u"b\x0c"
        u"c\x0e"
        u"d\x0b"
        u"e\x0b"
        u"f\r" },
    { "SpecialHyphensAndNoBreakSpace",
        P(R("<w:t>a</w:t><w:noBreakHyphen/><w:t>b</w:t><w:softHyphen/><w:t>c\xC2\xA0"
            "d</w:t>")),
        u"a\x1e"
        u"b\x1f"
        u"c\u00a0"
        u"d\r" },
    { "SymbolKeepsItsCharacter",
        P(R("<w:sym w:font=\"Wingdings\" w:char=\"F04A\"/>") R("<w:sym w:font=\"Symbol\" w:char=\"03B1\"/>")),
        u"\uF04A\u03B1\r" },
    { "CharactersBeyondTheBasicPlane", P(T("\xF0\x9F\x98\x80 \xE4\xB8\xAD")), u"\U0001F600 \u4E2D\r" },
    { "SpaceKeptOnlyWhenPreserved",
        P(R("<w:t xml:space=\"preserve\"> a </w:t>") R("<w:t>  b\n </w:t>") T("c")), u" a bc\r" },
    { "TableCellsAndRowEnd", TABLE(ROW(CELL(P(T("a"))) CELL(P(T("b"))))) "<w:p/>",
        u"a\r\x07"
        u"b\r\x07\r\x07\r" },
    { "CellWithTwoParagraphs", TABLE(ROW(CELL(P(T("x")) P(T("y"))))) "<w:p/>", u"x\ry\r\x07\r\x07\r" },
    { "TableEndingTheBodyIsFollowedByAParagraphMark", TABLE(ROW(CELL(P(T("a"))))) "<w:sectPr/>",
        u"a\r\x07\r\x07\r" },
    { "EmptyCells", TABLE(ROW(CELL("<w:p/>") CELL("<w:p/>")) ROW(CELL("<w:p/>") CELL("<w:p/>"))) "<w:p/>",
        u"\r\x07\r\x07\r\x07\r\x07\r\x07\r\x07\r" },
    { "NestedTable", TABLE(ROW(CELL(P(T("o")) TABLE(ROW(CELL(P(T("i1"))) CELL(P(T("i2"))))) P("")))) "<w:p/>",
        u"o\ri1\r\x07i2\r\x07\r\x07\r\x07\r\x07\r" },
    { "ComplexFieldKeepsResultOnly", P(T("p") FIELD_BEGIN INSTR(" PAGE ") FIELD_SEP T("7") FIELD_END T("q")),
        u"p7q\r" },
    { "FieldWithoutResult", P(T("x") FIELD_BEGIN INSTR(" XE \"entry\" ") FIELD_END T("y")), u"xy\r" },
    { "FieldNestedInInstruction",
        P(FIELD_BEGIN INSTR(" IF ") FIELD_BEGIN INSTR(" DATE ") FIELD_SEP T("today") FIELD_END INSTR(" = 1 ")
                FIELD_SEP T("out") FIELD_END),
        u"out\r" },
    { "FieldNestedInResult",
        P(FIELD_BEGIN INSTR(" TOC ") FIELD_SEP T("A") FIELD_BEGIN INSTR(" PAGEREF x ") FIELD_SEP T("B")
                FIELD_END T("C") FIELD_END),
        u"ABC\r" },
    { "FieldResultAcrossParagraphs",
        P(FIELD_BEGIN INSTR(" TOC \\o ") FIELD_SEP T("one")) P(T("two") FIELD_END) P(T("after")),
        u"one\rtwo\rafter\r" },
    { "SimpleFieldKeepsItsContent", P("<w:fldSimple w:instr=\" DATE \">" T("today") "</w:fldSimple>"),
        u"today\r" },
    { "InstructionTextNeverShown", P(INSTR("stray") T("k")), u"k\r" },
    { "DeletedLeftOutInsertedKept",
        P(T("a") "<w:del w:id=\"1\" w:author=\"x\">" R(
            "<w:delText>gone</w:delText>") "</w:del>"
                                           "<w:ins w:id=\"2\" w:author=\"x\">" T("new") "</w:ins>"),
        u"anew\r" },
    { "MovedFromLeftOutMovedToKept",
        P("<w:moveFrom w:id=\"1\" w:author=\"x\">" T(
            "old") "</w:moveFrom><w:moveTo w:id=\"2\" w:author=\"x\">" T("moved") "</w:moveTo>"),
        u"moved\r" },
    { "DeletedParagraphMarkJoinsParagraphs",
        P("<w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"x\"/></w:rPr></w:pPr>" T("one")) P(T("two")),
        u"onetwo\r" },
    { "DeletedLastParagraphMarkStillEndsTheText",
        P(T("one")) P("<w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"x\"/></w:rPr></w:pPr>" T("two")),
        u"one\rtwo\r" },
    { "HiddenRunLeftOut", P(R("<w:rPr><w:vanish/></w:rPr><w:t>hid</w:t>") T("shown")), u"shown\r" },
    { "HiddenSwitchedOffIsShown",
        P(R("<w:rPr><w:vanish w:val=\"0\"/></w:rPr><w:t>a</w:t>")
                R("<w:rPr><w:vanish w:val=\"false\"/></w:rPr><w:t>b</w:t>")),
        u"ab\r" },
    { "HiddenParagraphMarkDoesNotHideRuns", P("<w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr>" T("seen")),
        u"seen\r" },
    { "HiddenParagraphMarkJoinsParagraphs",
        P("<w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr>" T("Definitions."))
            P(R("<w:t xml:space=\"preserve\"> In this agreement</w:t>")),
        u"Definitions. In this agreement\r" },
    { "StyleSeparatorJoinsParagraphs",
        P("<w:pPr><w:pStyle w:val=\"Heading1\"/><w:rPr><w:specVanish/></w:rPr></w:pPr>" T("Scope"))
            P("<w:pPr><w:rPr><w:vanish w:val=\"0\"/></w:rPr></w:pPr>" T("text")) P(T("next")),
        u"Scopetext\rnext\r" },
    { "HiddenParagraphVanishesWhole",
        P(T("a")) P("<w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr>" R(
            "<w:rPr><w:vanish/></w:rPr><w:t>secret</w:t>")) P(T("b")),
        u"a\rb\r" },
    { "HiddenMarksInACell",
        TABLE(ROW(CELL(P("<w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr>" T("x")) P(T("y")))
                CELL(P("<w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr>" T("z"))))) "<w:p/>",
        u"xy\r\x07z\r\x07\r\x07\r" },
    { "HiddenMarkClosingASectionStillEndsIt",
        P("<w:pPr><w:rPr><w:vanish/></w:rPr><w:sectPr/></w:pPr>" T("one")) P(T("two")) "<w:sectPr/>",
        u"one\x0ctwo\r" },
    { "FormerFormattingDoesNotHide",
        P(R("<w:rPr><w:b/><w:rPrChange w:id=\"1\" "
            "w:author=\"x\"><w:rPr><w:vanish/></w:rPr></w:rPrChange></w:rPr><w:t>kept</w:t>")),
        u"kept\r" },
    { "TextBoxesLeftOut",
        P(T("a") R("<mc:AlternateContent><mc:Choice "
                   "Requires=\"wps\"><w:drawing><wps:wsp><wps:txbx><w:txbxContent>" P(
                       T("box")) "</w:txbxContent></wps:txbx></wps:wsp></w:drawing></"
                                 "mc:Choice><mc:Fallback><w:pict><v:shape>"
                                 "<v:textbox><w:txbxContent>" P(
                                     T("box")) "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
                                               "</mc:AlternateContent>") T("b")),
        u"ab\r" },
    { "AlternateContentReadsOneBranch",
        P("<mc:AlternateContent><mc:Choice Requires=\"w14\">" T("one") "</mc:Choice><mc:Fallback>" T(
            "two") "</mc:Fallback></mc:AlternateContent>"),
        u"one\r" },
    { "NotesAndCommentsContributeNothing",
        P(T("a") R("<w:footnoteReference w:id=\"1\"/>")
                R("<w:endnoteReference w:id=\"2\"/>") "<w:commentRangeStart w:id=\"0\"/>" T(
                    "b") "<w:commentRangeEnd w:id=\"0\"/>" R("<w:commentReference w:id=\"0\"/>")),
        u"ab\r" },
    { "ContentControlsKeptPropertiesIgnored",
        "<w:sdt><w:sdtPr><w:alias w:val=\"Title\"/><w:placeholder><w:docPart "
        "w:val=\"x\"/></w:placeholder></w:sdtPr>"
        "<w:sdtContent>" P(T("ctl")) "</w:sdtContent></w:sdt>" P(
            "<w:sdt><w:sdtPr/><w:sdtContent>" T("inline") "</w:sdtContent></w:sdt>"),
        u"ctl\rinline\r" },
    { "HyperlinksSmartTagsCustomXmlKept",
        P("<w:hyperlink r:id=\"rId9\">" T("link") "</w:hyperlink><w:smartTag w:uri=\"u\" w:element=\"e\">" T(
            "tag") "</w:smartTag><w:customXml w:element=\"c\">" T("xml") "</w:customXml>"),
        u"linktagxml\r" },
    { "SectionBreakEndsItsParagraph", P("<w:pPr><w:sectPr/></w:pPr>" T("one")) P(T("two")) "<w:sectPr/>",
        u"one\x0ctwo\r" },
    { "SectionBreakOnLastParagraphStillEndsWithCr", P(T("one")) P("<w:pPr><w:sectPr/></w:pPr>") "<w:sectPr/>",
        u"one\r\x0c\r" },
    { "PictureContributesNothing",
        P(T("a") R("<w:drawing><wp:inline xmlns:wp=\"urn:x\"/></w:drawing>") T("b")), u"ab\r" },
    { "MathTextKept", P(T("x ") "<m:oMath><m:r><m:t>y=2</m:t></m:r></m:oMath>"), u"xy=2\r" },
    { "RubyBaseKeptGuideLeftOut",
        P(R("<w:ruby><w:rubyPr/><w:rt>" R("<w:t>kan</w:t>") "</w:rt><w:rubyBase>" R(
            "<w:t>\xE6\xBC\xA2</w:t>") "</w:rubyBase></w:ruby>")),
        u"\u6F22\r" },
};

INSTANTIATE_TEST_SUITE_P(Mapping, DocxText, ::testing::ValuesIn(kTextCases),
    [](const auto& info) { return std::string(info.param.name); });

// Hidden text through styles.xml: character styles (w:rStyle) and paragraph styles (w:pStyle), their
// basedOn chains followed, a run's own property winning, and hidden in both styles meaning shown.
TEST(DocxText, HiddenThroughStyles)
{
    const QByteArray styles
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles "
          "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
          "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
          "w:val=\"Normal\"/></w:style>"
          "<w:style w:type=\"character\" w:styleId=\"HiddenChar\"><w:rPr><w:b/><w:vanish/></w:rPr></w:style>"
          "<w:style w:type=\"character\" w:styleId=\"Derived\"><w:basedOn w:val=\"HiddenChar\"/></w:style>"
          "<w:style w:type=\"character\" w:styleId=\"ShownChar\"><w:basedOn "
          "w:val=\"Derived\"/><w:rPr><w:vanish w:val=\"0\"/></w:rPr></w:style>"
          "<w:style w:type=\"character\" w:styleId=\"Loop1\"><w:basedOn w:val=\"Loop2\"/></w:style>"
          "<w:style w:type=\"character\" w:styleId=\"Loop2\"><w:basedOn w:val=\"Loop1\"/></w:style>"
          "<w:style w:type=\"paragraph\" w:styleId=\"HiddenPara\"><w:basedOn "
          "w:val=\"Normal\"/><w:rPr><w:vanish/></w:rPr></w:style>"
          "</w:styles>";
#define STYLED(style, x) "<w:r><w:rPr><w:rStyle w:val=\"" style "\"/></w:rPr><w:t>" x "</w:t></w:r>"
    struct Case {
        const char* name;
        const char* body;
        const char16_t* text;
    } cases[] = {
        { "CharacterStyles",
            P(T("a") STYLED("HiddenChar", "b") STYLED("Derived", "c") STYLED("ShownChar", "d")
                    R("<w:rPr><w:rStyle w:val=\"HiddenChar\"/><w:vanish w:val=\"0\"/></w:rPr><w:t>e</w:t>")
                        STYLED("Loop1", "f") STYLED("Missing", "g")),
            u"adefg\r" },
        { "ParagraphStyleHidesTextAndMark",
            P(T("a")) P("<w:pPr><w:pStyle w:val=\"HiddenPara\"/></w:pPr>" T("b") R(
                "<w:rPr><w:vanish w:val=\"0\"/></w:rPr><w:t>c</w:t>") STYLED("HiddenChar", "d")) P(T("e")),
            u"a\rcde\r" },
        { "MarkHiddenByItsCharacterStyle",
            P("<w:pPr><w:rPr><w:rStyle w:val=\"Derived\"/></w:rPr></w:pPr>" T("a")) P(T("b")), u"ab\r" },
        { "MarkOwnPropertyWins",
            P("<w:pPr><w:pStyle w:val=\"HiddenPara\"/><w:rPr><w:vanish w:val=\"0\"/></w:rPr></w:pPr>" T("a"))
                P(T("b")),
            u"\rb\r" },
    };
#undef STYLED
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray docx = test::makeDocxWithParts(QString::fromUtf8(c.body),
            { { "word/styles.xml",
                QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"),
                styles } },
            { { QStringLiteral("rId1"), QStringLiteral("styles"), QStringLiteral("styles.xml") } });
        const DocumentText result = readBytes(docx);
        ASSERT_TRUE(result.ok()) << result.reason().toStdString();
        EXPECT_EQ(visible(result.text).toStdString(), visible(QString::fromUtf16(c.text)).toStdString());
    }
    // The styles part is searched for "vanish" as it inflates, a read at a time: a word cut between
    // two reads (here at the first 16 KiB) still counts.
    {
        QByteArray cut = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles "
                         "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><!--";
        const QByteArray style = "--><w:style w:type=\"character\" "
                                 "w:styleId=\"HiddenChar\"><w:rPr><w:vanish/></w:rPr></w:style></w:styles>";
        cut += QByteArray(16384 - 3 - cut.size() - style.indexOf("vanish"), 'x') + style;
        ASSERT_EQ(cut.indexOf("vanish"), 16384 - 3);
        const DocumentText result = readBytes(test::makeDocxWithParts(
            QStringLiteral(
                P(T("a") "<w:r><w:rPr><w:rStyle w:val=\"HiddenChar\"/></w:rPr><w:t>b</w:t></w:r>")),
            { { "word/styles.xml",
                QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"),
                cut } },
            { { QStringLiteral("rId1"), QStringLiteral("styles"), QStringLiteral("styles.xml") } }));
        ASSERT_TRUE(result.ok()) << result.reason().toStdString();
        EXPECT_EQ(result.text, QStringLiteral("a\r"));
    }
    // A broken styles part costs only the hidden text it would have left out.
    const DocumentText broken = readBytes(test::makeDocxWithParts(
        QStringLiteral(P(T("a") "<w:r><w:rPr><w:rStyle w:val=\"HiddenChar\"/></w:rPr><w:t>b</w:t></w:r>")),
        { { "word/styles.xml",
            QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"),
            "<w:styles><unclosed" } },
        { { QStringLiteral("rId1"), QStringLiteral("styles"), QStringLiteral("styles.xml") } }));
    ASSERT_TRUE(broken.ok()) << broken.reason().toStdString();
    EXPECT_EQ(broken.text, QStringLiteral("ab\r"));
}

// altChunk: the imported part is read by its content type and its paragraphs take the altChunk's place.
TEST(DocxText, AltChunkImportsTheTextOfItsPart)
{
    const QByteArray mht
        = "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n--b\r\n"
          "Content-Type: text/html; charset=\"utf-8\"\r\n\r\n<html><body><p>from "
          "mht</p></body></html>\r\n--b--\r\n";
    const QByteArray innerDocx = makeDocx(QStringLiteral(P(T("from docx")) P(T("second"))));
    const QByteArray mainPart = test::documentXml(QStringLiteral(P(T("from part"))));
    struct Case {
        const char* name;
        const char* type;
        QByteArray data;
        const char16_t* text; // of the chunk
    } cases[] = {
        { "Html", "application/xhtml+xml", "<html><body><p>from html</p><p>two</p></body></html>",
            u"from html\rtwo\r" },
        { "WebArchive", "message/rfc822", mht, u"from mht\r" },
        { "Rtf", "application/rtf", "{\\rtf1\\ansi from rtf\\par two}", u"from rtf\rtwo\r" },
        { "PlainText", "text/plain; charset=utf-8", "from text\nline two\n", u"from text\rline two\r" },
        { "Docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", innerDocx,
            u"from docx\rsecond\r" },
        { "MainPart", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
            mainPart, u"from part\r" },
        { "UnknownKindAddsNothing", "image/png", "\x89PNG", u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray docx
            = test::makeDocxWithParts(QStringLiteral(P(T("before")) "<w:altChunk r:id=\"rIdC\"/>" TABLE(
                                          ROW(CELL("<w:altChunk r:id=\"rIdC\"/>"))) P(T("after"))),
                { { "word/chunk1.bin", QString::fromUtf8(c.type), c.data } },
                { { QStringLiteral("rIdC"), QStringLiteral("aFChunk"), QStringLiteral("chunk1.bin") } });
        const DocumentText result = readBytes(docx);
        ASSERT_TRUE(result.ok()) << result.reason().toStdString();
        const QString chunk = QString::fromUtf16(c.text);
        // In a cell the chunk's last paragraph mark is the cell's; an empty cell still has its mark.
        const QString cell = chunk.isEmpty() ? QStringLiteral("\r\x07") : chunk + QStringLiteral("\x07");
        EXPECT_EQ(visible(result.text).toStdString(),
            visible(QStringLiteral("before\r") + chunk + cell
                + QStringLiteral("\r\x07"
                                 "after\r"))
                .toStdString());
    }
}

// Imported main parts that name one styles part share what it hides: it is read once, and hides
// text in each of them as in the importing part.
TEST(DocxText, ImportedPartsShareTheirStylesPart)
{
    const QString stylesType
        = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    const QByteArray styles
        = "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
          "<w:style w:type=\"character\" w:styleId=\"HiddenChar\"><w:rPr><w:vanish/></w:rPr>"
          "</w:style></w:styles>";
    const char* hiddenRun = "<w:r><w:rPr><w:rStyle w:val=\"HiddenChar\"/></w:rPr><w:t>hidden</w:t></w:r>";
    const QString relsType = QStringLiteral("application/vnd.openxmlformats-package.relationships+xml");
    const QByteArray stylesRels = test::relationshipsXml(
        { { QStringLiteral("rIdS"), QStringLiteral("styles"), QStringLiteral("styles.xml") } });
    std::vector<test::PackagePart> parts = { { "word/styles.xml", stylesType, styles } };
    std::vector<test::PartRelationship> relationships
        = { { QStringLiteral("rIdS"), QStringLiteral("styles"), QStringLiteral("styles.xml") } };
    QString body = QStringLiteral(P(T("main") "%1")).arg(QString::fromUtf8(hiddenRun));
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "word/c" + std::to_string(i) + ".xml";
        parts.push_back({ name, test::kWordMainType,
            test::documentXml(
                QStringLiteral(P(T("import %1") "%2")).arg(i).arg(QString::fromUtf8(hiddenRun))) });
        parts.push_back({ "word/_rels/c" + std::to_string(i) + ".xml.rels", relsType, stylesRels });
        relationships.push_back(
            { QStringLiteral("rIdC%1").arg(i), QStringLiteral("aFChunk"), QStringLiteral("c%1.xml").arg(i) });
        body += QStringLiteral("<w:altChunk r:id=\"rIdC%1\"/>").arg(i);
    }
    const DocumentText result = readBytes(test::makeDocxWithParts(body, parts, relationships));
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(result.text, QStringLiteral("main\rimport 1\rimport 2\rimport 3\r"));
}

TEST(DocxText, AltChunkFailuresNameThePart)
{
    // A main part that imports itself, a missing part, and a relationship of another kind.
    const QByteArray selfImport
        = test::documentXml(QStringLiteral(P(T("x")) "<w:altChunk r:id=\"rIdSelf\"/>"));
    const QString mainType = test::kWordMainType;
    struct Case {
        const char* name;
        std::vector<test::PackagePart> parts;
        std::vector<test::PartRelationship> relationships;
        const char* reason;
    } cases[] = {
        { "ImportsItself",
            { { "word/self.xml", mainType, selfImport },
                { "word/_rels/self.xml.rels",
                    QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"),
                    test::relationshipsXml({ { QStringLiteral("rIdSelf"), QStringLiteral("aFChunk"),
                        QStringLiteral("self.xml") } }) } },
            { { QStringLiteral("rIdC"), QStringLiteral("aFChunk"), QStringLiteral("self.xml") } },
            "damaged: word/self.xml: documents imported through altChunk nested deeper than 4 levels" },
        { "Missing", {},
            { { QStringLiteral("rIdC"), QStringLiteral("aFChunk"), QStringLiteral("gone.htm") } },
            "damaged: word/gone.htm: part imported through altChunk is missing" },
        { "NotAnImport", {},
            { { QStringLiteral("rIdC"), QStringLiteral("image"), QStringLiteral("media/a.png") } },
            "damaged: word/document.xml: altChunk names relationship \"rIdC\", which is no imported part at "
            "line" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentText result = readBytes(test::makeDocxWithParts(
            QStringLiteral(P(T("a")) "<w:altChunk r:id=\"rIdC\"/>"), c.parts, c.relationships));
        EXPECT_EQ(result.reason().toStdString().substr(0, std::strlen(c.reason)), c.reason);
    }
}

TEST(DocxText, StrictNamespaceReadsLikeTransitional)
{
    const QByteArray xml
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
          "xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\">"
          "<w:body><w:p><w:r><w:t>strict</w:t><w:tab/><w:t>text</w:t></w:r></w:p></w:body></w:document>";
    const QByteArray docx = test::makePackage("word/document.xml", xml, test::kWordMainType,
        QStringLiteral("word/document.xml"),
        QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument"));
    const DocumentText result = readBytes(docx);
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(result.text, QStringLiteral("strict\ttext\r"));
}

TEST(DocxText, NamespacesMatterNotPrefixes)
{
    const auto read = [](const QByteArray& xml) {
        return readBytes(test::makePackage(
            "word/document.xml", xml, test::kWordMainType, QStringLiteral("word/document.xml")));
    };
    const QByteArray w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    // Another prefix, the default namespace, and a prefix rebound for one subtree.
    const QByteArray otherPrefix = "<x:document xmlns:x=\"" + w
        + "\"><x:body><x:p><x:r><x:t>a</x:t><x:tab/></x:r></x:p></x:body></x:document>";
    const QByteArray defaultNs
        = "<document xmlns=\"" + w + "\"><body><p><r><t>b</t></r></p></body></document>";
    const QByteArray rebound = "<w:document xmlns:w=\"" + w
        + "\"><w:body><w:p><w:r><w:t>c</w:t></w:r>"
          "<w:r xmlns:w=\"urn:other\"><w:t>not "
          "Word</w:t></w:r><w:r><w:t>d</w:t></w:r></w:p></w:body></w:document>";
    const QByteArray wrongNs
        = "<w:document "
          "xmlns:w=\"urn:other\"><w:body><w:p><w:r><w:t>e</w:t></w:r></w:p></w:body></w:document>";
    EXPECT_EQ(read(otherPrefix).text, QStringLiteral("a\t\r"));
    EXPECT_EQ(read(defaultNs).text, QStringLiteral("b\r"));
    EXPECT_EQ(read(rebound).text, QStringLiteral("cd\r"));
    const DocumentText foreign = read(wrongNs);
    ASSERT_TRUE(foreign.ok());
    EXPECT_EQ(foreign.text, QString());

    const DocumentText unbound = read("<w:document><w:body/></w:document>");
    EXPECT_EQ(unbound.reason().toStdString(),
        "damaged: word/document.xml: XML error: unbound prefix \"w\" at line 1, column 1");
}

TEST(DocxText, EncodingsOfThePart)
{
    const QString body = QStringLiteral("<w:p><w:r><w:t>caf\u00e9</w:t></w:r></w:p>");
    const QByteArray utf8 = test::documentXml(body);
    QByteArray utf16;
    {
        QString xml = QString::fromUtf8(utf8);
        xml.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"UTF-16\""));
        utf16 = QByteArray("\xFF\xFE", 2);
        for (QChar c : xml) {
            utf16.append(static_cast<char>(c.unicode() & 0xFF));
            utf16.append(static_cast<char>(c.unicode() >> 8));
        }
    }
    for (const QByteArray& xml : { QByteArray("\xEF\xBB\xBF") + utf8, utf16 }) {
        const DocumentText result = readBytes(test::makePackage(
            "word/document.xml", xml, test::kWordMainType, QStringLiteral("word/document.xml")));
        ASSERT_TRUE(result.ok()) << result.reason().toStdString();
        EXPECT_EQ(result.text, QStringLiteral("caf\u00e9\r"));
    }
}

} // namespace
} // namespace lexomira
