// Broken and hostile OpenDocument, Word 2003 XML, HTML and text files: each ends in text or a
// clear error naming what and where, never a crash, a hang or a memory blow-up.
#include "PackageBuilder.h"
#include "ReaderChecks.h"

#include "documents/DocumentReader.h"

#include <gtest/gtest.h>

#include <QString>

namespace lexomira {
namespace {

using test::expectFailure;
using test::readBytes;

// Returns `piece` joined to itself `times` times. With 1,000,000 levels, `<text:span>` (11
// characters) gives 11,000,000 characters, and its closing tag gives 12,000,000 more.
QString repeated(const QString& piece, int times)
{
    return piece.repeated(times);
}

// Content that deflates far past 100:1 is no bomb by that alone: it is read.
TEST(HostileOpenDocument, ContentThatDeflatesFarPastAHundredToOneIsRead)
{
    // One paragraph of 20 × 1024 × 1024 = 20,971,520 'a's. This entry has no third field, so it is
    // deflated, unlike the stored mimetype beside it.
    const QByteArray content = test::openDocumentContentXml(QStringLiteral("<text:p>")
        + QString(20 * 1024 * 1024, QLatin1Char('a')) + QStringLiteral("</text:p>"));
    const QByteArray odt = test::makeZip(
        { { "mimetype", "application/vnd.oasis.opendocument.text", true }, { "content.xml", content } });
    // Guards the premise: if the package were not under a hundredth of the XML's size, the read
    // below would not test a ratio past 100:1.
    ASSERT_LT(odt.size(), content.size() / 100);
    const DocumentText result = readBytes(odt);
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    // A single paragraph mark follows the run of letters. EXPECT_TRUE reports no values on
    // failure, where EXPECT_EQ would print both 20-million-character strings.
    EXPECT_TRUE(result.text == QString(20 * 1024 * 1024, u'a') + u'\r');
}

// A million nested spans is ten times the 100000-level limit that both messages below name. The
// same nesting is sent through a zip package and through a flat file.
TEST(HostileOpenDocument, DeepNestingIsRefusedWithoutRecursion)
{
    const int levels = 1000000;
    const QString deep
        = repeated(QStringLiteral("<text:span>"), levels) + repeated(QStringLiteral("</text:span>"), levels);
    // Stored, so that the nesting is what the reader meets first.
    const QByteArray storedDeep
        = test::makeZip({ { "mimetype", "application/vnd.oasis.opendocument.text", true },
            { "content.xml",
                test::openDocumentContentXml(QStringLiteral("<text:p>") + deep + QStringLiteral("</text:p>")),
                true } });
    // The message starts with the source, here the content.xml entry, and then gives the limit.
    expectFailure(readBytes(storedDeep), ReadFailure::Damaged,
        "content.xml: elements nested deeper than 100000 levels");
    // The flat file must fail with the same limit, named against "flat OpenDocument file" instead.
    expectFailure(
        readBytes(test::makeFlatOdt(QStringLiteral("<text:p>") + deep + QStringLiteral("</text:p>"))),
        ReadFailure::Damaged, "flat OpenDocument file: elements nested deeper than 100000 levels");

    // Nesting a reader meets in real documents is read.
    const int sane = 5000;
    // Each of the 5000 levels opens two elements, list and list-item, so the paragraph sits about
    // 10,000 elements deep, well under the limit. Only its text and one paragraph mark come out.
    const DocumentText lists
        = readBytes(test::makeFlatOdt(repeated(QStringLiteral("<text:list><text:list-item>"), sane)
            + QStringLiteral("<text:p>deep</text:p>")
            + repeated(QStringLiteral("</text:list-item></text:list>"), sane)));
    ASSERT_TRUE(lists.ok()) << lists.reason().toStdString();
    EXPECT_EQ(lists.text, QStringLiteral("deep\r"));
}

// A count of 2,000,000,000 is clamped to 64 × 1024 = 65,536 spaces. A negative count of -5 still
// gives one space, as "c d" shows.
TEST(HostileOpenDocument, HugeCountsAreBounded)
{
    // A space count beyond any real one is taken as the largest accepted.
    const DocumentText spaces
        = readBytes(test::makeOdt(QStringLiteral("<text:p>a<text:s text:c=\"2000000000\"/>b</text:p>"
                                                 "<text:p>c<text:s text:c=\"-5\"/>d</text:p>")));
    ASSERT_TRUE(spaces.ok()) << spaces.reason().toStdString();
    EXPECT_EQ(
        spaces.text, QStringLiteral("a") + QString(64 * 1024, QLatin1Char(' ')) + QStringLiteral("b\rc d\r"));

    // Repeated rows of repeated cells that would multiply into gigabytes stop at the text limit.
    const QString table = QStringLiteral(
        "<table:table><table:table-row table:number-rows-repeated=\"999999999\"><table:table-cell "
        "table:number-columns-repeated=\"999999999\"><text:p>cell text</text:p></table:table-cell>"
        "</table:table-row></table:table>");
    // 999,999,999 rows of 999,999,999 cells would make about 10^18 cells of text. The read must
    // stop with the 67,108,864-character (64 Mi) text limit, not try to expand them.
    expectFailure(readBytes(test::makeOdt(table)), ReadFailure::Damaged,
        "text longer than 67108864 characters, the limit");
    // Covered cells hold no paragraph, yet the same text-limit failure is expected: the repeated
    // cells still count toward the limit.
    const QString covered = QStringLiteral(
        "<table:table><table:table-row table:number-rows-repeated=\"999999999\"><table:covered-table-cell "
        "table:number-columns-repeated=\"999999999\"/></table:table-row></table:table>");
    expectFailure(readBytes(test::makeOdt(covered)), ReadFailure::Damaged,
        "text longer than 67108864 characters, the limit");
}

TEST(HostileOpenDocument, BrokenFiles)
{
    const QByteArray odt = test::makeOdt(
        QStringLiteral("<text:p>Some text that is long enough to be deflated, some text.</text:p>"));
    // Three cuts: half the file, the last 10 bytes, and the first 40 bytes. A zip local header
    // alone is 30 bytes plus its name, so 40 bytes keeps at most the start of the first entry.
    for (const qsizetype keep : { odt.size() / 2, odt.size() - 10, qsizetype { 40 } }) {
        // Tags any failure with the cut length, since the loop shares one test.
        SCOPED_TRACE(keep);
        const DocumentText result = readBytes(odt.left(keep));
        // Casting to int makes gtest print the enum values as numbers when they differ.
        EXPECT_EQ(static_cast<int>(result.failure), static_cast<int>(ReadFailure::Damaged))
            << result.reason().toStdString();
    }
    // A package with only a mimetype has nothing to read text from.
    expectFailure(
        readBytes(test::makeZip({ { "mimetype", "application/vnd.oasis.opendocument.text", true } })),
        ReadFailure::Damaged, "OpenDocument text without content.xml");
    // An unclosed paragraph makes the content entry end mid-document.
    expectFailure(readBytes(test::makeZip({ { "mimetype", "application/vnd.oasis.opendocument.text", true },
                      { "content.xml", "<office:document-content><text:p>" } })),
        ReadFailure::Damaged, "content.xml: XML error");

    const QByteArray flat = test::makeFlatOdt(QStringLiteral("<text:p>text</text:p>"));
    // Dropping the last 30 bytes removes the closing tags. The failure must name the flat file as
    // its source, whatever XML error is met.
    expectFailure(readBytes(flat.left(flat.size() - 30)), ReadFailure::Damaged, "flat OpenDocument file: ");
    QByteArray badUtf8 = flat;
    // A 0xFF byte is never valid in UTF-8, so the text itself becomes unreadable.
    badUtf8.replace("text</text:p>", "te\xFFt</text:p>");
    expectFailure(readBytes(badUtf8), ReadFailure::Damaged, "flat OpenDocument file: ");
    QByteArray withDoctype = flat;
    // A DOCTYPE with an internal entity is refused outright, not expanded.
    withDoctype.replace("<office:document ", "<!DOCTYPE d [<!ENTITY e \"x\">]><office:document ");
    expectFailure(readBytes(withDoctype), ReadFailure::Damaged, "DOCTYPE not allowed");
}

TEST(HostileWord2003Xml, BrokenAndHostileFiles)
{
    // The document is left open after <w:body> so each case below can add its own ending.
    const QByteArray head = "<?xml version=\"1.0\"?><w:wordDocument "
                            "xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\">"
                            "<w:body>";
    expectFailure(
        readBytes(head + "<w:p><w:r><w:t>cut"), ReadFailure::Damaged, "Word 2003 XML document: XML error");
    expectFailure(
        readBytes("<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaa\">]>"
                  "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\"/>"),
        ReadFailure::Damaged, "DOCTYPE not allowed");
    // As in the OpenDocument test, a million nested paragraphs is ten times the 100000-level
    // limit.
    const int levels = 1000000;
    const QByteArray deep = head + QByteArray("<w:p>").repeated(levels)
        + QByteArray("</w:p>").repeated(levels) + "</w:body></w:wordDocument>";
    expectFailure(readBytes(deep), ReadFailure::Damaged, "nested deeper than 100000 levels");
}

TEST(HostileHtml, DeepNestingAndBrokenMarkup)
{
    // libxml2 closes what is left open; text survives broken markup.
    const DocumentText cut = readBytes("<html><body><p>one<table><tr><td>two<p>three <b>fo");
    // The cut input must still read. The open table is closed, so the text ends in a cell mark
    // (\x07 after a paragraph mark), a row mark and a final paragraph mark.
    ASSERT_TRUE(cut.ok()) << cut.reason().toStdString();
    EXPECT_EQ(cut.text, QStringLiteral("one\rtwo\rthree fo\r\x07\r\x07\r"));

    const int levels = 1000000;
    const QByteArray deep = "<html><body>" + QByteArray("<span>").repeated(levels) + "x"
        + QByteArray("</span>").repeated(levels) + "</body></html>";
    // The test accepts either result: the single "x" paragraph, or a Damaged failure, depending on
    // which depth limit acts first.
    const DocumentText result = readBytes(deep);
    // Either libxml2's own depth limit or ours ends it: a clear error either way, or the text.
    if (result.ok())
        EXPECT_EQ(result.text, QStringLiteral("x\r"));
    else
        EXPECT_EQ(static_cast<int>(result.failure), static_cast<int>(ReadFailure::Damaged))
            << result.reason().toStdString();
}

} // namespace
} // namespace lexomira
