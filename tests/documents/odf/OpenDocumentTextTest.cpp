// The text an OpenDocument text gives, from the .odt package and from the flat .fodt file alike:
// Word's text of the main story as it would be after opening the document.
#include "PackageBuilder.h"
#include "ReaderChecks.h"

#include "documents/DocumentReader.h"

#include <gtest/gtest.h>

#include <QString>

namespace lexomira {
namespace {

using test::readBytes;
using test::visible;

struct TextCase {
    const char* name;
    const char* body; // children of office:text
    const char16_t* text; // the expected text, control characters spelled out
    const char* styles = ""; // automatic styles
};

class OpenDocumentText : public ::testing::TestWithParam<TextCase> { };

TEST_P(OpenDocumentText, PackageAndFlatFileGiveWordsText)
{
    const TextCase& c = GetParam();
    const QString body = QString::fromUtf8(c.body);
    const QString styles = QString::fromUtf8(c.styles);
    const QString expected = visible(QString::fromUtf16(c.text));
    const DocumentText package = readBytes(test::makeOdt(body, styles));
    ASSERT_TRUE(package.ok()) << package.reason().toStdString();
    EXPECT_EQ(visible(package.text).toStdString(), expected.toStdString());
    // The flat file also has a header in its master styles, which is not main text.
    const DocumentText flat = readBytes(test::makeFlatOdt(body, styles));
    ASSERT_TRUE(flat.ok()) << flat.reason().toStdString();
    EXPECT_EQ(visible(flat.text).toStdString(), expected.toStdString());
}

// The fixtures below are markup spliced together with macros and laid out by hand to show its
// nesting; the formatter cannot lay such strings out stably, so it leaves this file's rest alone.
// clang-format off
#define CELL(x) "<table:table-cell office:value-type=\"string\">" x "</table:table-cell>"
#define ROW(x) "<table:table-row>" x "</table:table-row>"
#define TABLE(x) "<table:table table:name=\"T\"><table:table-column table:number-columns-repeated=\"3\"/>" x "</table:table>"
#define P(x) "<text:p text:style-name=\"Standard\">" x "</text:p>"

const TextCase kTextCases[] = {
    {"ParagraphsAndHeadings", "<text:h text:outline-level=\"1\">Title</text:h>" P("Body") "<text:p/>", u"Title\rBody\r\r"},
    {"EmptyBodyGivesEmptyText", "<text:sequence-decls/>", u""},
    {"SpansAndLinksJoinWithoutSpaces",
     P("Hel<text:span text:style-name=\"T1\">lo</text:span> <text:a xlink:href=\"http://x\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">link</text:a>"),
     u"Hello link\r"},
    {"WhiteSpaceCollapsesAndLeadingSpaceVanishes", P("  a \n\t b<text:span> </text:span> c  "), u"a b c \r"},
    {"SpacesTabsAndBreaks",
     P("a<text:s/>b <text:s text:c=\"3\"/>c<text:tab/>d<text:line-break/>e<text:soft-page-break/>f"),
     u"a b    c\td\x0b" u"ef\r"},
    {"SpecialHyphensAndNoBreakSpace", P("a\xC2\xAD" "b\xE2\x80\x91" "c\xC2\xA0" "d \xF0\x9F\x98\x80"),
     u"a\x1f" u"b\x1e" u"c\u00a0" u"d \U0001F600\r"},
    {"ListsWithoutTheirLabels",
     "<text:list><text:list-item><text:number>1.</text:number>" P("one") "</text:list-item><text:list-item>" P("two")
     "<text:list><text:list-item>" P("deep") "</text:list-item></text:list></text:list-item></text:list>",
     u"one\rtwo\rdeep\r"},
    {"SectionsAndTablesOfContentsAreBodyText",
     "<text:section text:name=\"S\">" P("in section") "</text:section><text:table-of-content text:name=\"C\">"
     "<text:table-of-content-source><text:index-title-template>Template</text:index-title-template>"
     "</text:table-of-content-source><text:index-body><text:index-title text:name=\"I\">" P("Contents")
     "</text:index-title>" P("Chapter<text:tab/>1") "</text:index-body></text:table-of-content>",
     u"in section\rContents\rChapter\t1\r"},
    {"TableCellsAndRowEnd", TABLE(ROW(CELL(P("a")) CELL(P("b")))) "<text:p/>", u"a\r\x07" u"b\r\x07\r\x07\r"},
    {"EmptyCellAndCellWithTwoParagraphs", TABLE(ROW("<table:table-cell/>" CELL(P("x") P("y")))) "<text:p/>",
     u"\r\x07x\ry\r\x07\r\x07\r"},
    {"HeaderRowsAndRowGroups",
     TABLE("<table:table-header-rows>" ROW(CELL(P("h"))) "</table:table-header-rows><table:table-rows>" ROW(CELL(P("r")))
           "</table:table-rows>"),
     u"h\r\x07\r\x07r\r\x07\r\x07\r"},
    {"NestedTable",
     TABLE(ROW(CELL(P("o") TABLE(ROW(CELL(P("i1")) CELL(P("i2")))) "<text:p/>"))) "<text:p/>",
     u"o\ri1\r\x07i2\r\x07\r\x07\r\x07\r\x07\r"},
    // Word keeps one cell for a cell spanning columns, and an empty cell below a cell spanning rows.
    {"MergedCells",
     TABLE(ROW("<table:table-cell table:number-columns-spanned=\"2\">" P("ab") "</table:table-cell>"
               "<table:covered-table-cell/><table:table-cell table:number-rows-spanned=\"2\">" P("c") "</table:table-cell>")
           ROW(CELL(P("d")) CELL(P("e")) "<table:covered-table-cell>" P("stale") "</table:covered-table-cell>"))
     "<text:p/>",
     u"ab\r\x07" u"c\r\x07\r\x07" u"d\r\x07" u"e\r\x07\r\x07\r\x07\r"},
    // Covered cells under a column span take no column of their own, so a cell spanning rows and
    // columns after them leaves one merged cell below it, not one per covered cell.
    {"MergedCellsAfterACellSpanningColumns",
     TABLE(ROW("<table:table-cell table:number-columns-spanned=\"2\">" P("a") "</table:table-cell><table:covered-table-cell/>"
               "<table:table-cell table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\">" P("b") "</table:table-cell>"
               "<table:covered-table-cell/>")
           ROW(CELL(P("c")) CELL(P("d")) "<table:covered-table-cell/><table:covered-table-cell/>"))
     "<text:p/>",
     u"a\r\x07" u"b\r\x07\r\x07" u"c\r\x07" u"d\r\x07\r\x07\r\x07\r"},
    {"RepeatedRowsAndCells",
     TABLE("<table:table-row table:number-rows-repeated=\"2\"><table:table-cell table:number-columns-repeated=\"2\">" P("r")
           "</table:table-cell></table:table-row>"),
     u"r\r\x07r\r\x07\r\x07r\r\x07r\r\x07\r\x07\r"},
    {"TableAtTheEndIsFollowedByAParagraphMark", TABLE(ROW(CELL(P("a")))), u"a\r\x07\r\x07\r"},
    {"DeletionsLeftOutInsertionsKept",
     "<text:tracked-changes><text:changed-region text:id=\"c1\"><text:deletion><office:change-info>"
     "<dc:creator>x</dc:creator></office:change-info>" P("gone") "</text:deletion></text:changed-region>"
     "</text:tracked-changes>" P("a<text:change text:change-id=\"c1\"/><text:change-start text:change-id=\"c2\"/>new"
                                 "<text:change-end text:change-id=\"c2\"/>"),
     u"anew\r"},
    {"NotesCommentsFramesAndShapesLeftOut",
     P("a<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation><text:note-body>" P("note")
       "</text:note-body></text:note>b<office:annotation><dc:creator>x</dc:creator>" P("comment")
       "</office:annotation>c<draw:frame><draw:text-box>" P("box") "</draw:text-box></draw:frame>d"
       "<draw:custom-shape>" P("shape") "</draw:custom-shape><draw:a><draw:frame><svg:title>title</svg:title></draw:frame></draw:a>e"),
     u"abcde\r"},
    {"RubyTextLeftOut", P("<text:ruby><text:ruby-base>\xE6\xBC\xA2</text:ruby-base><text:ruby-text>kan</text:ruby-text></text:ruby>"),
     u"\u6F22\r"},
    {"FieldsKeepTheirResult",
     P("Page <text:page-number text:select-page=\"current\">3</text:page-number> of <text:page-count>9</text:page-count>, "
       "<text:bookmark-ref text:reference-format=\"text\" text:ref-name=\"b\">Intro</text:bookmark-ref>"
       "<text:bookmark text:name=\"m\"/>"),
     u"Page 3 of 9, Intro\r"},
    {"HiddenTextParagraphsAndSectionsLeftOut",
     P("shown<text:span text:style-name=\"Hidden\">hidden</text:span>") "<text:p text:style-name=\"HiddenPara\">gone</text:p>"
     P("x<text:hidden-text text:condition=\"ooow:1\" text:string-value=\"h\" text:is-hidden=\"true\">h</text:hidden-text>"
       "<text:hidden-text text:condition=\"ooow:0\" text:string-value=\"v\" text:is-hidden=\"false\">v</text:hidden-text>y")
     P("<text:hidden-paragraph text:condition=\"ooow:1\" text:is-hidden=\"true\"/>gone too")
     "<text:section text:name=\"s\" text:display=\"none\">" P("hidden section") "</text:section>" P("end"),
     u"shown\rxvy\rend\r",
     "<style:style style:name=\"Hidden\" style:family=\"text\"><style:text-properties text:display=\"none\"/></style:style>"
     "<style:style style:name=\"HiddenPara\" style:family=\"paragraph\"><style:text-properties text:display=\"none\"/>"
     "</style:style><style:style style:name=\"Shown\" style:family=\"text\"><style:text-properties text:display=\"true\"/>"
     "</style:style>"},
};

INSTANTIATE_TEST_SUITE_P(Snippets, OpenDocumentText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenDocumentPackage, TextKindsReadOthersNamed)
{
    const QString body = QStringLiteral("<text:p>kind</text:p>");
    for (const char* mimetype : {"application/vnd.oasis.opendocument.text-template",
                                 "application/vnd.oasis.opendocument.text-master"}) {
        SCOPED_TRACE(mimetype);
        const DocumentText result = readBytes(test::makeOdt(body, {}, mimetype));
        ASSERT_TRUE(result.ok()) << result.reason().toStdString();
        EXPECT_EQ(result.text, QStringLiteral("kind\r"));
    }
    const DocumentText sheet = readBytes(test::makeOdt(body, {}, "application/vnd.oasis.opendocument.spreadsheet"));
    EXPECT_EQ(sheet.failure, ReadFailure::UnsupportedFormat);
    EXPECT_EQ(sheet.detail, QStringLiteral("OpenDocument spreadsheet, not a Word document"));

    // OpenOffice.org 1.x (.sxw): the same element names in other namespaces, paragraphs straight in the body.
    const DocumentText old = readBytes(test::makeZip(
        {{"mimetype", "application/vnd.sun.xml.writer", true},
         {"content.xml", "<office:document-content xmlns:office=\"http://openoffice.org/2000/office\" "
                         "xmlns:text=\"http://openoffice.org/2000/text\"><office:body><text:p>old<text:s text:c=\"2\"/>"
                         "style<text:footnote><text:footnote-body><text:p>n</text:p></text:footnote-body></text:footnote>"
                         "</text:p></office:body></office:document-content>"}}));
    ASSERT_TRUE(old.ok()) << old.reason().toStdString();
    EXPECT_EQ(old.text, QStringLiteral("old  style\r"));

    const DocumentText flatSheet = readBytes(
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body><office:spreadsheet/>"
        "</office:body></office:document>");
    EXPECT_EQ(flatSheet.failure, ReadFailure::UnsupportedFormat);
    EXPECT_EQ(flatSheet.detail, QStringLiteral("flat OpenDocument spreadsheet, not a Word document"));
}

}  // namespace
}  // namespace lexomira
