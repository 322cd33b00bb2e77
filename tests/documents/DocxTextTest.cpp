// The text a .docx gives: Word's whole-document text of the main story, built from small bodies.
#include "ReaderChecks.h"
#include "PackageBuilder.h"

#include "documents/DocumentReader.h"

#include <gtest/gtest.h>

#include <QString>

namespace lexomira {
namespace {

using test::visible;
using test::readBytes;

using test::makeDocx;

struct TextCase {
    const char* name;
    const char* body;      // children of w:body
    const char16_t* text;  // the expected text, control characters spelled out
};

class DocxText : public ::testing::TestWithParam<TextCase> {};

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
    {"RunsJoinWithoutSpaces", P(T("Hel") T("lo")), u"Hello\r"},
    {"EveryParagraphEndsWithCr", P(T("a")) "<w:p/>" P(T("b")) "<w:sectPr/>", u"a\r\rb\r"},
    {"EmptyBodyGivesEmptyText", "<w:sectPr/>", u""},
    {"TabInRunButNotTabStops",
     P("<w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>" R("<w:t>a</w:t><w:tab/><w:t>b</w:t>")),
     u"a\tb\r"},
    {"Breaks",
     P(R("<w:t>a</w:t><w:br/><w:t>b</w:t><w:br w:type=\"page\"/><w:t>c</w:t><w:br w:type=\"column\"/>"
         "<w:t>d</w:t><w:br w:type=\"textWrapping\" w:clear=\"all\"/><w:t>e</w:t><w:cr/><w:t>f</w:t>")),
     u"a\x0b" u"b\x0c" u"c\x0e" u"d\x0b" u"e\x0b" u"f\r"},
    {"SpecialHyphensAndNoBreakSpace", P(R("<w:t>a</w:t><w:noBreakHyphen/><w:t>b</w:t><w:softHyphen/><w:t>c\xC2\xA0" "d</w:t>")),
     u"a\x1e" u"b\x1f" u"c\u00a0" u"d\r"},
    {"SymbolKeepsItsCharacter", P(R("<w:sym w:font=\"Wingdings\" w:char=\"F04A\"/>") R("<w:sym w:font=\"Symbol\" w:char=\"03B1\"/>")),
     u"\uF04A\u03B1\r"},
    {"CharactersBeyondTheBasicPlane", P(T("\xF0\x9F\x98\x80 \xE4\xB8\xAD")), u"\U0001F600 \u4E2D\r"},
    {"SpaceKeptOnlyWhenPreserved", P(R("<w:t xml:space=\"preserve\"> a </w:t>") R("<w:t>  b\n </w:t>") T("c")),
     u" a bc\r"},
    {"TableCellsAndRowEnd", TABLE(ROW(CELL(P(T("a"))) CELL(P(T("b"))))) "<w:p/>", u"a\r\x07" u"b\r\x07\r\x07\r"},
    {"CellWithTwoParagraphs", TABLE(ROW(CELL(P(T("x")) P(T("y"))))) "<w:p/>", u"x\ry\r\x07\r\x07\r"},
    {"TableEndingTheBodyIsFollowedByAParagraphMark", TABLE(ROW(CELL(P(T("a"))))) "<w:sectPr/>", u"a\r\x07\r\x07\r"},
    {"EmptyCells", TABLE(ROW(CELL("<w:p/>") CELL("<w:p/>")) ROW(CELL("<w:p/>") CELL("<w:p/>"))) "<w:p/>",
     u"\r\x07\r\x07\r\x07\r\x07\r\x07\r\x07\r"},
    {"NestedTable",
     TABLE(ROW(CELL(P(T("o")) TABLE(ROW(CELL(P(T("i1"))) CELL(P(T("i2"))))) P("")))) "<w:p/>",
     u"o\ri1\r\x07i2\r\x07\r\x07\r\x07\r\x07\r"},
    {"ComplexFieldKeepsResultOnly", P(T("p") FIELD_BEGIN INSTR(" PAGE ") FIELD_SEP T("7") FIELD_END T("q")), u"p7q\r"},
    {"FieldWithoutResult", P(T("x") FIELD_BEGIN INSTR(" XE \"entry\" ") FIELD_END T("y")), u"xy\r"},
    {"FieldNestedInInstruction",
     P(FIELD_BEGIN INSTR(" IF ") FIELD_BEGIN INSTR(" DATE ") FIELD_SEP T("today") FIELD_END INSTR(" = 1 ") FIELD_SEP
           T("out") FIELD_END),
     u"out\r"},
    {"FieldNestedInResult",
     P(FIELD_BEGIN INSTR(" TOC ") FIELD_SEP T("A") FIELD_BEGIN INSTR(" PAGEREF x ") FIELD_SEP T("B") FIELD_END T("C")
           FIELD_END),
     u"ABC\r"},
    {"FieldResultAcrossParagraphs",
     P(FIELD_BEGIN INSTR(" TOC \\o ") FIELD_SEP T("one")) P(T("two") FIELD_END) P(T("after")), u"one\rtwo\rafter\r"},
    {"SimpleFieldKeepsItsContent", P("<w:fldSimple w:instr=\" DATE \">" T("today") "</w:fldSimple>"), u"today\r"},
    {"InstructionTextNeverShown", P(INSTR("stray") T("k")), u"k\r"},
    {"DeletedLeftOutInsertedKept",
     P(T("a") "<w:del w:id=\"1\" w:author=\"x\">" R("<w:delText>gone</w:delText>") "</w:del>"
       "<w:ins w:id=\"2\" w:author=\"x\">" T("new") "</w:ins>"),
     u"anew\r"},
    {"MovedFromLeftOutMovedToKept",
     P("<w:moveFrom w:id=\"1\" w:author=\"x\">" T("old") "</w:moveFrom><w:moveTo w:id=\"2\" w:author=\"x\">" T("moved")
       "</w:moveTo>"),
     u"moved\r"},
    {"DeletedParagraphMarkJoinsParagraphs",
     P("<w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"x\"/></w:rPr></w:pPr>" T("one")) P(T("two")), u"onetwo\r"},
    {"DeletedLastParagraphMarkStillEndsTheText", P(T("one")) P("<w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"x\"/></w:rPr></w:pPr>" T("two")),
     u"one\rtwo\r"},
    {"HiddenRunLeftOut", P(R("<w:rPr><w:vanish/></w:rPr><w:t>hid</w:t>") T("shown")), u"shown\r"},
    {"HiddenSwitchedOffIsShown", P(R("<w:rPr><w:vanish w:val=\"0\"/></w:rPr><w:t>a</w:t>")
                                     R("<w:rPr><w:vanish w:val=\"false\"/></w:rPr><w:t>b</w:t>")),
     u"ab\r"},
    {"HiddenParagraphMarkDoesNotHideRuns", P("<w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr>" T("seen")), u"seen\r"},
    {"FormerFormattingDoesNotHide",
     P(R("<w:rPr><w:b/><w:rPrChange w:id=\"1\" w:author=\"x\"><w:rPr><w:vanish/></w:rPr></w:rPrChange></w:rPr><w:t>kept</w:t>")),
     u"kept\r"},
    {"TextBoxesLeftOut",
     P(T("a") R("<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:wsp><wps:txbx><w:txbxContent>"
                P(T("box")) "</w:txbxContent></wps:txbx></wps:wsp></w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape>"
                "<v:textbox><w:txbxContent>" P(T("box")) "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>"
                "</mc:AlternateContent>") T("b")),
     u"ab\r"},
    {"AlternateContentReadsOneBranch",
     P("<mc:AlternateContent><mc:Choice Requires=\"w14\">" T("one") "</mc:Choice><mc:Fallback>" T("two")
       "</mc:Fallback></mc:AlternateContent>"),
     u"one\r"},
    {"NotesAndCommentsContributeNothing",
     P(T("a") R("<w:footnoteReference w:id=\"1\"/>") R("<w:endnoteReference w:id=\"2\"/>")
       "<w:commentRangeStart w:id=\"0\"/>" T("b") "<w:commentRangeEnd w:id=\"0\"/>" R("<w:commentReference w:id=\"0\"/>")),
     u"ab\r"},
    {"ContentControlsKeptPropertiesIgnored",
     "<w:sdt><w:sdtPr><w:alias w:val=\"Title\"/><w:placeholder><w:docPart w:val=\"x\"/></w:placeholder></w:sdtPr>"
     "<w:sdtContent>" P(T("ctl")) "</w:sdtContent></w:sdt>" P("<w:sdt><w:sdtPr/><w:sdtContent>" T("inline") "</w:sdtContent></w:sdt>"),
     u"ctl\rinline\r"},
    {"HyperlinksSmartTagsCustomXmlKept",
     P("<w:hyperlink r:id=\"rId9\">" T("link") "</w:hyperlink><w:smartTag w:uri=\"u\" w:element=\"e\">" T("tag")
       "</w:smartTag><w:customXml w:element=\"c\">" T("xml") "</w:customXml>"),
     u"linktagxml\r"},
    {"SectionBreakEndsItsParagraph", P("<w:pPr><w:sectPr/></w:pPr>" T("one")) P(T("two")) "<w:sectPr/>", u"one\x0ctwo\r"},
    {"SectionBreakOnLastParagraphStillEndsWithCr", P(T("one")) P("<w:pPr><w:sectPr/></w:pPr>") "<w:sectPr/>", u"one\r\x0c\r"},
    {"PictureContributesNothing", P(T("a") R("<w:drawing><wp:inline xmlns:wp=\"urn:x\"/></w:drawing>") T("b")), u"ab\r"},
    {"MathTextKept", P(T("x ") "<m:oMath><m:r><m:t>y=2</m:t></m:r></m:oMath>"), u"xy=2\r"},
    {"RubyBaseKeptGuideLeftOut",
     P(R("<w:ruby><w:rubyPr/><w:rt>" R("<w:t>kan</w:t>") "</w:rt><w:rubyBase>" R("<w:t>\xE6\xBC\xA2</w:t>") "</w:rubyBase></w:ruby>")),
     u"\u6F22\r"},
};

INSTANTIATE_TEST_SUITE_P(Mapping, DocxText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DocxText, StrictNamespaceReadsLikeTransitional)
{
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\">"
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
        return readBytes(test::makePackage("word/document.xml", xml, test::kWordMainType, QStringLiteral("word/document.xml")));
    };
    const QByteArray w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    // Another prefix, the default namespace, and a prefix rebound for one subtree.
    const QByteArray otherPrefix = "<x:document xmlns:x=\"" + w + "\"><x:body><x:p><x:r><x:t>a</x:t><x:tab/></x:r></x:p></x:body></x:document>";
    const QByteArray defaultNs = "<document xmlns=\"" + w + "\"><body><p><r><t>b</t></r></p></body></document>";
    const QByteArray rebound = "<w:document xmlns:w=\"" + w + "\"><w:body><w:p><w:r><w:t>c</w:t></w:r>"
                               "<w:r xmlns:w=\"urn:other\"><w:t>not Word</w:t></w:r><w:r><w:t>d</w:t></w:r></w:p></w:body></w:document>";
    const QByteArray wrongNs = "<w:document xmlns:w=\"urn:other\"><w:body><w:p><w:r><w:t>e</w:t></w:r></w:p></w:body></w:document>";
    EXPECT_EQ(read(otherPrefix).text, QStringLiteral("a\t\r"));
    EXPECT_EQ(read(defaultNs).text, QStringLiteral("b\r"));
    EXPECT_EQ(read(rebound).text, QStringLiteral("cd\r"));
    const DocumentText foreign = read(wrongNs);
    ASSERT_TRUE(foreign.ok());
    EXPECT_EQ(foreign.text, QString());

    const DocumentText unbound = read("<w:document><w:body/></w:document>");
    EXPECT_EQ(unbound.reason().toStdString(), "damaged: word/document.xml: XML error: unbound prefix \"w\" at line 1, column 1");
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
    for (const QByteArray& xml : {QByteArray("\xEF\xBB\xBF") + utf8, utf16}) {
        const DocumentText result = readBytes(test::makePackage("word/document.xml", xml, test::kWordMainType,
                                                                QStringLiteral("word/document.xml")));
        ASSERT_TRUE(result.ok()) << result.reason().toStdString();
        EXPECT_EQ(result.text, QStringLiteral("caf\u00e9\r"));
    }
}

}  // namespace
}  // namespace lexomira
