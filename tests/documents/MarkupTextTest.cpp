// The text of documents stored as one markup or text file: Word 2003 XML, flat OPC (Word XML
// package), HTML pages saved under a Word name and plain text. Each case is a whole file.
#include "PackageBuilder.h"
#include "ReaderChecks.h"

#include "documents/DefaultDocumentReader.h"

#include <gtest/gtest.h>

#include <QString>

namespace lexomira {
namespace {

using test::visible;

// One whole-file case. `name` becomes the gtest parameter name through caseName, so it must be
// unique within its suite and use only letters, digits and underscores.
struct FileCase {
    const char* name;
    QByteArray bytes;
    // UTF-16 literals let the expected text carry any character as a u"" escape;
    // QString::fromUtf16 reads it up to its terminating zero.
    const char16_t* text; // the expected text, control characters spelled out
};

class MarkupText : public ::testing::TestWithParam<FileCase> { };

// Reads the raw bytes with their explicit length, so embedded zero bytes (as in the UTF-16 cases)
// reach the reader.
TEST_P(MarkupText, MatchesWordsText)
{
    const FileCase& c = GetParam();
    const DocumentText result
        = readDocumentBytes(c.bytes.constData(), static_cast<std::size_t>(c.bytes.size()));
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    // Both sides pass through visible() before comparing, so a mismatch in control characters
    // shows up readably in the failure message.
    EXPECT_EQ(visible(result.text).toStdString(), visible(QString::fromUtf16(c.text)).toStdString());
}

std::string caseName(const ::testing::TestParamInfo<FileCase>& info)
{
    return info.param.name;
}

// A Word 2003 XML document whose first section holds `body`; the document settings hold a note
// separator and the section a header, neither of which is main text.
QByteArray word2003(const char* body)
{
    // The body sits inside wx:sect, before the sectPr that holds the header. The root sets
    // xml:space="preserve", which is why "Hello " and " world" keep both spaces in the first case
    // below.
    return QByteArray(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
               "<?mso-application progid=\"Word.Document\"?>\n"
               "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\" "
               "xmlns:wx=\"http://schemas.microsoft.com/office/word/2003/auxHint\" "
               "xmlns:aml=\"http://schemas.microsoft.com/aml/2001/core\" "
               "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
               "xml:space=\"preserve\"><w:docPr><w:footnotePr><w:footnote w:type=\"separator\"><w:p><w:r>"
               "<w:t>separator</w:t></w:r></w:p></w:footnote></w:footnotePr></w:docPr><w:body><wx:sect>")
        + body
        + "<w:sectPr><w:hdr "
          "w:type=\"odd\"><w:p><w:r><w:t>header</w:t></w:r></w:p></w:hdr></w:sectPr></wx:sect>"
          "</w:body></w:wordDocument>";
}

// The fixtures below are markup spliced together with macros and laid out by hand to show its
// nesting; the formatter cannot lay such strings out stably, so it leaves this file's rest alone.
// clang-format off
#define R(x) "<w:r>" x "</w:r>"
// The R, T and P macros work by string-literal concatenation, so their arguments must be literals.
// T(x) expands to a run holding one text element with x.
#define T(x) "<w:r><w:t>" x "</w:t></w:r>"
#define P(x) "<w:p>" x "</w:p>"

// Expected marks: <w:br/> gives \x0b, a page break gives \x0c, and tables give \x07 cell and row
// marks. Field instructions drop out, leaving only results. Of the annotations, only the
// insertion's text is kept: deletions, footnotes, comments, vanished runs and text boxes are left
// out. A deleted paragraph mark joins its paragraph to the next. A vanish found only in a
// former-formatting annotation does not hide the run.
const FileCase kWord2003Cases[] = {
    {"RunsKeepTheirSpaces", word2003(P(T("Hello ") T(" world"))), u"Hello  world\r"},
    {"TabsAndBreaks", word2003(P(R("<w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:br w:type=\"page\"/><w:t>d</w:t>"))),
     u"a\tb\x0b" u"c\x0c" u"d\r"},
    {"TableCellsAndRowEnd", word2003("<w:tbl><w:tr><w:tc>" P(T("a")) "</w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>"),
     u"a\r\x07\r\x07\r\x07\r"},
    {"FieldsKeepTheirResult",
     word2003(P("<w:fldSimple w:instr=\" DATE \">" T("today") "</w:fldSimple>" R("<w:fldChar w:fldCharType=\"begin\"/>")
                    R("<w:instrText>PAGE</w:instrText>") R("<w:fldChar w:fldCharType=\"separate\"/>") T("7")
                        R("<w:fldChar w:fldCharType=\"end\"/>"))),
     u"today7\r"},
    {"RevisionsNotesCommentsAndHiddenText",
     word2003(P(T("a") "<aml:annotation aml:id=\"1\" w:type=\"Word.Insertion\"><aml:content>" T("ins")
                "</aml:content></aml:annotation><aml:annotation aml:id=\"2\" w:type=\"Word.Deletion\"><aml:content>"
                R("<w:delText>del</w:delText>") "</aml:content></aml:annotation>" R("<w:footnote>" P(T("note")) "</w:footnote>")
                "<aml:annotation aml:id=\"3\" w:type=\"Word.Comment\"><aml:content>" P(T("comment"))
                "</aml:content></aml:annotation>" R("<w:rPr><w:vanish/></w:rPr><w:t>hidden</w:t>")
                R("<w:pict><v:shape><v:textbox><w:txbxContent>" P(T("box")) "</w:txbxContent></v:textbox></v:shape></w:pict>")
                T("b"))),
     u"ainsb\r"},
    {"DeletedParagraphMarkJoinsParagraphs",
     word2003(P("<w:pPr><w:rPr><aml:annotation aml:id=\"4\" w:type=\"Word.Deletion\"/></w:rPr></w:pPr>" T("one")) P(T("two"))),
     u"onetwo\r"},
    {"FormerFormattingDoesNotHide",
     word2003(P(R("<w:rPr><aml:annotation aml:id=\"5\" w:type=\"Word.Formatting\"><aml:content><w:rPr><w:vanish/></w:rPr>"
                  "</aml:content></aml:annotation></w:rPr><w:t>kept</w:t>"))),
     u"kept\r"},
};

// Each case's name gets the Word2003Xml prefix in the test list.
INSTANTIATE_TEST_SUITE_P(Word2003Xml, MarkupText, ::testing::ValuesIn(kWord2003Cases), caseName);

// The footer part comes before the main part, and the relationships part is empty. So the reader
// has to find the main document by its content type, and the footer text must never appear.
QByteArray flatOpc(const char* body)
{
    return QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?>\n<?mso-application progid=\"Word.Document\"?>\n"
                      "<pkg:package xmlns:pkg=\"http://schemas.microsoft.com/office/2006/xmlPackage\">"
                      "<pkg:part pkg:name=\"/_rels/.rels\" pkg:contentType=\"application/vnd.openxmlformats-package.relationships+xml\">"
                      "<pkg:xmlData><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>"
                      "</pkg:xmlData></pkg:part>"
                      "<pkg:part pkg:name=\"/word/footer1.xml\" "
                      "pkg:contentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\">"
                      "<pkg:xmlData><w:ftr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                      "<w:p><w:r><w:t>footer</w:t></w:r></w:p></w:ftr></pkg:xmlData></pkg:part>"
                      "<pkg:part pkg:name=\"/word/document.xml\" "
                      "pkg:contentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\">"
                      "<pkg:xmlData><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                      "<w:body>")
        + body + "<w:sectPr/></w:body></w:document></pkg:xmlData></pkg:part></pkg:package>";
}

// Without xml:space on the root or on w:t, the space in "Hello " is lost and the text reads
// "Helloworld". The empty P("") still gives its own paragraph mark. Deleted text is left out, and
// the table gives cell and row marks.
const FileCase kFlatOpcCases[] = {
    {"MainPartOnly", flatOpc(P(T("Hello ") T("world")) P("")), u"Helloworld\r\r"},
    {"TableAndDeletion",
     flatOpc("<w:tbl><w:tr><w:tc>" P(T("a")) "</w:tc></w:tr></w:tbl>" P(T("b") "<w:del w:id=\"1\" w:author=\"x\">"
                                                                            R("<w:delText>gone</w:delText>") "</w:del>")),
     u"a\r\x07\r\x07" u"b\r"},
};

INSTANTIATE_TEST_SUITE_P(FlatOpc, MarkupText, ::testing::ValuesIn(kFlatOpcCases), caseName);

// The head holds a title, a conditional comment with a WordDocument xml block, and a style rule.
// None of these appear in any expected text below, so only the body's markup counts.
QByteArray page(const char* body)
{
    return QByteArray("<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:w=\"urn:schemas-microsoft-com:office:word\">\n"
                      "<head><meta http-equiv=Content-Type content=\"text/html; charset=utf-8\"><title>Title</title>\n"
                      "<!--[if gte mso 9]><xml><w:WordDocument><w:View>Print</w:View></w:WordDocument></xml><![endif]-->\n"
                      "<style>p.MsoNormal {margin:0cm;}</style></head><body lang=EN-GB><div class=WordSection1>\n")
        + body + "\n</div></body></html>";
}

// Bytes in an undeclared or windows-1252 page are taken as windows-1252, and undefined bytes such
// as 0x81 become U+0081. Block elements, li and empty p end paragraphs. <br> gives \x0b; a br with
// page-break-before gives \x0c. White space collapses. A bare &nbsp; stays U+00A0, but one alone
// in an o:p leaves the paragraph empty. &shy; gives \x1f. Rowspan leaves an empty merged cell in
// the later row. List numbers, footnote references and notes, hidden, deleted, script, comment and
// style content are left out.
const FileCase kHtmlCases[] = {
    {"WordPageInWindows1252",
     "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=windows-1252\"><title>t</title></head>"
     "<body><p class=MsoNormal>Caf\xE9 cr\xE8me \x93quoted\x94<o:p></o:p></p>\n<p class=MsoNormal><o:p>&nbsp;</o:p></p></body></html>",
     u"Caf\u00e9 cr\u00e8me \u201cquoted\u201d\r\r"},
    {"NoCharsetAndNotUtf8MeansWindows1252", "<html><body><p>\x93quoted\x94 \x80</p></body></html>",
     u"\u201cquoted\u201d \u20ac\r"},
    {"BlocksEndParagraphs",
     page("<h1>Head</h1><div>a<p>b</p>c</div><p></p><ul><li>one<li>two</ul>x<br>y<br clear=all "
          "style='page-break-before:always'>z"),
     u"Head\ra\rb\rc\r\rone\rtwo\rx\x0by\x0cz\r"},
    {"EntitiesAndWhiteSpace", page("<p>\n  &amp; &lt;&gt;  &eacute;&#233;&#xE9;\n &nbsp;&shy;x </p>"),
     u"& <> \u00e9\u00e9\u00e9 \u00a0\x1fx\r"},
    {"TableCellsAndRows",
     page("<table><tr><td>a</td><td><p>b</p></td></tr><tr><td></td><td>c<p>d</p></td></tr></table>"),
     u"a\r\x07" u"b\r\x07\r\x07\r\x07" u"c\rd\r\x07\r\x07\r"},
    // Word keeps an empty, merged cell where a cell spanning rows reaches into a later row.
    {"CellsSpanningRowsAndColumns",
     page("<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>"
          "<table><tr><td>w</td><td colspan=2 rowspan=\"2\">x</td><td>y</td></tr><tr><td>v</td><td>z</td></tr></table>"),
     u"a\r\x07" u"b\r\x07\r\x07\r\x07" u"c\r\x07\r\x07"
     u"w\r\x07x\r\x07y\r\x07\r\x07v\r\x07\r\x07z\r\x07\r\x07\r"},
    {"WordListNumbersAndNotesLeftOut",
     page("<p class=MsoListParagraph style='mso-list:l0 level1 lfo1'><![if !supportLists]><span style='mso-list:Ignore'>"
          "1.<span style='font:7.0pt \"Times New Roman\"'>&nbsp;&nbsp; </span></span><![endif]>Item</p>"
          "<p>Text<a style='mso-footnote-id:ftn1' href=\"#_ftn1\" name=\"_ftnref1\"><span class=MsoFootnoteReference>"
          "<![if !supportFootnotes]>[1]<![endif]></span></a> more</p>"
          "<div style='mso-element:footnote-list'><div style='mso-element:footnote' id=ftn1><p>note</p></div></div>"),
     u"Item\rText more\r"},
    {"WordTabsAndSpaceRuns",
     page("<p>a<span style='mso-tab-count:2'>&nbsp;&nbsp;&nbsp; </span>b<span style='mso-spacerun:yes'>&nbsp; </span>c</p>"),
     u"a\t\tb  c\r"},
    {"HiddenDeletedScriptsAndCommentsLeftOut",
     page("<p>a<span style='display:none'>hid</span><del>gone</del><ins>new</ins><script>var x = 1;</script>"
          "<!-- note --><style>p{}</style>b</p>"),
     u"anewb\r"},
    {"PreformattedKeepsSpacesAndLines", page("<pre>line 1\n  indented</pre>"), u"line 1\r  indented\r"},
    {"Utf16PageWithByteOrderMark", QByteArray("\xFF\xFE<\0p\0>\0\xE9\0<\0/\0p\0>\0", 16), u"\u00e9\r"},
    {"UndefinedWindows1252BytesDoNotEndTheText",
     "<html><head><meta charset=\"windows-1252\"></head><body><p>a\x81" "b \x93q\x94</p></body></html>",
     u"a\u0081" u"b \u201cq\u201d\r"},
    {"OtherDeclaredCharacterSets", "<html><head><meta charset=\"koi8-r\"></head><body><p>\xF0\xD2\xC9\xD7\xC5\xD4</p></body></html>",
     u"\u041f\u0440\u0438\u0432\u0435\u0442\r"},
};

// The Html prefix keeps these case names apart from those of the other suites.
INSTANTIATE_TEST_SUITE_P(Html, MarkupText, ::testing::ValuesIn(kHtmlCases), caseName);

// Each of \r\n, \n and \r becomes one paragraph mark. A final line end is not doubled, while text
// lacking one gets a mark added. A leading '<' alone does not make the file markup. Without a byte
// order mark, invalid UTF-8 sends the whole file to windows-1252. With a UTF-8 mark, bad bytes
// become U+FFFD instead. The UTF-16 cases pass an explicit length because their zero bytes would
// end a plain C string.
const FileCase kPlainTextCases[] = {
    {"EveryLineEndIsAParagraphMark", "a\r\nb\nc\rd", u"a\rb\rc\rd\r"},
    {"LastLineEndEndsTheLastParagraph", "line\n\n", u"line\r\r"},
    {"TabsKept", "a\tb", u"a\tb\r"},
    {"StartingWithALessThanSign", "<<Title>>\n< 5 minutes", u"<<Title>>\r< 5 minutes\r"},
    {"Utf8", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n", u"caf\u00e9 \u20ac \U0001F600\r"},
    {"InvalidUtf8IsWindows1252", "caf\xE9 \x80 \xC0\xAF", u"caf\u00e9 \u20ac \u00c0\u00af\r"},
    {"DeclaredUtf8KeepsItsBrokenBytesVisible", "\xEF\xBB\xBF" "a\xFF" "b", u"a\uFFFDb\r"},
    {"Utf16LittleEndian", QByteArray("\xFF\xFEH\0i\0\r\0\n\0", 10), u"Hi\r"},
    {"Utf16StartingWithALessThanSign", QByteArray("\xFF\xFE<\0 \0x\0", 8), u"< x\r"},
    {"Utf16BigEndian", QByteArray("\xFE\xFF\0H\0i\0\n\xD8\x3D\xDE\x00", 12), u"Hi\r\U0001F600\r"},
};

INSTANTIATE_TEST_SUITE_P(PlainText, MarkupText, ::testing::ValuesIn(kPlainTextCases), caseName);

// Word's "Single File Web Page": a MIME message whose HTML part is quoted-printable or base64.
const FileCase kWebArchiveCases[] = {
    {"QuotedPrintable",
     "MIME-Version: 1.0\r\nContent-Type: multipart/related;\r\n\tboundary=\"----=_NextPart_01\"\r\n\r\n"
     "This document is a Single File Web Page, also known as a Web Archive file.\r\n\r\n"
     "------=_NextPart_01\r\nContent-Location: file:///C:/doc.htm\r\nContent-Transfer-Encoding: quoted-printable\r\n"
     "Content-Type: text/html; charset=\"windows-1252\"\r\n\r\n"
     "<html><head><meta http-equiv=3DContent-Type content=3D\"text/html; charset=3Dwindows-1252\"></head>\r\n"
     "<body><p class=3DMsoNormal>Caf=E9 with a soft line=\r\n break</p><table><tr><td>cell</td></tr></table></body></html>\r\n"
     "\r\n------=_NextPart_01\r\nContent-Location: file:///C:/doc_files/image001.png\r\n"
     "Content-Transfer-Encoding: base64\r\nContent-Type: image/png\r\n\r\niVBORw0KGgo=\r\n\r\n------=_NextPart_01--\r\n",
     u"Caf\u00e9 with a soft line break\rcell\r\x07\r\x07\r"},
    {"Base64",
     "MIME-Version: 1.0\nContent-Type: multipart/related; boundary=b1\n\n--b1\nContent-Type: text/html; charset=utf-8\n"
     "Content-Transfer-Encoding: base64\n\nPGh0bWw+PGJvZHk+PHA+QmFzZSA2NDwvcD48L2JvZHk+\nPC9odG1sPg==\n--b1--\n",
     u"Base 64\r"},
};

// In the quoted-printable part, "=" at a line end joins the lines and "=XX" stands for one byte,
// decoded with the part's own charset. The image part adds no text. The base64 part spans two
// lines and is expected to read as "Base 64".
INSTANTIATE_TEST_SUITE_P(WebArchive, MarkupText, ::testing::ValuesIn(kWebArchiveCases), caseName);

TEST(MarkupReaders, ForeignMarkupNamed)
{
    // Reads by explicit length, as the parameterised test does.
    const auto read = [](const QByteArray& bytes) {
        return readDocumentBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    const DocumentText noMain = read(
        "<pkg:package xmlns:pkg=\"http://schemas.microsoft.com/office/2006/xmlPackage\"><pkg:part pkg:name=\"/a.xml\" "
        "pkg:contentType=\"application/xml\"><pkg:xmlData><a/></pkg:xmlData></pkg:part></pkg:package>");
    // A flat OPC package is recognised, but without a main document part it is refused as
    // unsupported, with this exact detail.
    EXPECT_EQ(noMain.failure, ReadFailure::UnsupportedFormat);
    EXPECT_EQ(noMain.detail, QStringLiteral("XML package (flat OPC) without a Word main document part"));

    // Word's own web pages name the Word 2003 schema in their head; they are still HTML.
    const DocumentText webPage = read(page("<p>web</p>"));
    // The page's head mentions a WordDocument element, yet it is read as HTML.
    ASSERT_TRUE(webPage.ok()) << webPage.reason().toStdString();
    EXPECT_EQ(webPage.text, QStringLiteral("web\r"));

    // A wordDocument root in any namespace other than the 2003 schema's is refused as unsupported,
    // not read as Word 2003 XML.
    const DocumentText wrongNamespace = read("<?xml version=\"1.0\"?><w:wordDocument xmlns:w=\"urn:x\"><w:body/></w:wordDocument>");
    EXPECT_EQ(wrongNamespace.failure, ReadFailure::UnsupportedFormat);
}

}  // namespace
}  // namespace lexomira
