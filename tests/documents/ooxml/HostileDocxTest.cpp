// Broken and hostile packages: each ends in a clear error naming what and where, never a crash,
// a hang or a memory blow-up.
#include "../../support/TestFiles.h"
#include "PackageBuilder.h"
#include "ReaderChecks.h"

#include "documents/DocumentReader.h"
#include "documents/container/ByteSource.h"
#include "documents/container/ZipPackage.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <random>

namespace lexomira {
namespace {

using test::expectFailure;
using test::readBytes;

using test::makeDocx;
using test::ZipEntry;

// Finds the central-directory record of the entry with this exact name by a linear scan, and
// throws rather than return a dangling reference when no record matches, so a test that names a
// missing entry fails loudly instead of patching random bytes.
const test::ZipRecord& recordNamed(const std::vector<test::ZipRecord>& records, const std::string& name)
{
    for (const auto& r : records)
        if (r.name == name)
            return r;
    throw std::runtime_error("no record " + name);
}

// `relationshipsPadding` spaces go before the package relationships.
QByteArray mainPartOnly(const QByteArray& xml, bool stored = false, qsizetype relationshipsPadding = 0)
{
    return test::makeZip(
        { { "[Content_Types].xml",
              QByteArray("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                         "<Override PartName=\"/word/document.xml\" ContentType=\"")
                  + test::kWordMainType.toUtf8() + "\"/></Types>" },
            { "_rels/.rels",
                QByteArray(relationshipsPadding, ' ')
                    + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" "
                      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>" },
            { "word/document.xml", xml, stored } });
}

// Concatenates `piece` `times` times, reserving the final size first so that building the
// million-element strings below does not reallocate on every append.
QByteArray repeated(const QByteArray& piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Opening and closing of a body with the Word namespace; tests put only paragraphs between them,
// so the expected text is just their runs.
const QByteArray kDocumentOpen = QByteArray(
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>");
const QByteArray kDocumentClose = QByteArray("</w:body></w:document>");

// Forms, mail-merge output and generated reports deflate far past 100:1; what an entry inflates to
// is bounded in absolute terms only, so they are read whole.
TEST(HostileDocx, DocumentsThatDeflateFarPastAHundredToOneAreRead)
{
    // Each paragraph reads back as its text followed by '\r', so n copies give the text line
    // repeated n times.
    const QByteArray paragraph
        = "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t xml:space=\"preserve\">"
          "The applicant confirms the details given.</w:t></w:r></w:p>";
    const struct {
        const char* name;
        QByteArray body;
        QString text;
    } cases[] = {
        { "3,000 identical paragraphs", repeated(paragraph, 3000),
            QStringLiteral("The applicant confirms the details given.\r").repeated(3000) },
        { "30,000 identical paragraphs", repeated(paragraph, 30000),
            QStringLiteral("The applicant confirms the details given.\r").repeated(30000) },
        { "20 MiB of one letter",
            "<w:p><w:r><w:t>" + QByteArray(20 * 1024 * 1024, 'a') + "</w:t></w:r></w:p>",
            QString(20 * 1024 * 1024, u'a') + u'\r' },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray xml = kDocumentOpen + c.body + kDocumentClose;
        const QByteArray docx = mainPartOnly(xml);
        // Guards the premise of each case: the XML must inflate more than 150 times its zipped
        // size, otherwise the test would not exercise a high ratio at all.
        ASSERT_GT(xml.size() / docx.size(), 150);
        const DocumentText result = readBytes(docx);
        ASSERT_TRUE(result.ok()) << result.reason().toStdString();
        // Compares whole strings and prints only the length on failure, since printing 20 MiB of
        // text would flood the log.
        EXPECT_TRUE(result.text == c.text) << result.text.size();
    }
}

// An entry inflating past the bound its part has is refused as soon as it passes it.
TEST(HostileDocx, AnEntryPastItsAbsoluteBoundIsRefused)
{
    // Relationships are a small part: 16 MiB at most.
    const QByteArray docx = mainPartOnly(kDocumentOpen + "<w:p/>" + kDocumentClose, false, 17 * 1024 * 1024);
    // The 17 MiB of padding lands in _rels/.rels, which is 1 MiB over its 16 MiB (16777216-byte)
    // bound, while the main part stays tiny.
    expectFailure(readBytes(docx), ReadFailure::Damaged, "inflates to more than 16777216 bytes, the limit");
}

// A header that understates the inflated size is not believed: the entry is streamed, bounded by its
// part's limit, not by the claim, and its CRC-32 still holds.
TEST(HostileDocx, AnEntryWhoseHeaderUnderstatesItsSizeIsStreamed)
{
    const QByteArray xml = kDocumentOpen + "<w:p><w:r><w:t>" + QByteArray(20 * 1024 * 1024, 'a')
        + "</w:t></w:r></w:p>" + kDocumentClose;
    QByteArray lying = mainPartOnly(xml);
    // Overwrites the recorded uncompressed size of the 20 MiB main part with 1000; the read must
    // still succeed and return every byte, so the size field cannot be what caps or sizes the
    // output buffer.
    patchZipField(lying, recordNamed(test::zipRecords(lying), "word/document.xml"),
        test::ZipField::UncompressedSize, 1000);
    const DocumentText result = readBytes(lying);
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_TRUE(result.text == QString(20 * 1024 * 1024, u'a') + u'\r');
}

TEST(HostileDocx, NormalCompressionRatiosAccepted)
{
    // Real text compresses far below 100:1; a 2 MB part of varied words must read.
    QByteArray words;
    // Makes about 2 MiB of distinct paragraphs: i * 7919 % 100003 varies the number per paragraph,
    // so deflate cannot collapse them to a high ratio; i = 0 gives "word0", which the check below
    // expects first.
    for (int i = 0; words.size() < 2 * 1024 * 1024; ++i)
        words += "<w:p><w:r><w:t>word" + QByteArray::number(i * 7919 % 100003) + " next</w:t></w:r></w:p>";
    const DocumentText result = readBytes(mainPartOnly(kDocumentOpen + words + kDocumentClose));
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_TRUE(result.text.startsWith(QStringLiteral("word0 next\r")));
}

TEST(HostileDocx, DoctypeRefusedSoNoEntityExpands)
{
    // Three levels of ten-fold entity references would expand &lol3; into 1000 copies of "lol";
    // the reader must refuse the DOCTYPE itself, before any expansion.
    const QByteArray laughs
        = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
          "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
          "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
          "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
        + kDocumentOpen + "<w:p><w:r><w:t>&lol3;</w:t></w:r></w:p>" + kDocumentClose;
    expectFailure(readBytes(mainPartOnly(laughs)), ReadFailure::Damaged,
        "word/document.xml: DOCTYPE not allowed at line 1");

    // An external entity pointing at a local file: the read must fail on the DOCTYPE and the
    // file's contents must not appear anywhere in the error text.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString secretPath = dir.filePath(QStringLiteral("secret.txt"));
    ASSERT_TRUE(test::writeFile(secretPath, "TOPSECRET"));
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file://"
        + secretPath.toUtf8() + "\">]>" + kDocumentOpen + "<w:p><w:r><w:t>&x;</w:t></w:r></w:p>"
        + kDocumentClose;
    const DocumentText result = readBytes(mainPartOnly(external));
    expectFailure(result, ReadFailure::Damaged, "DOCTYPE not allowed");
    EXPECT_FALSE(result.reason().contains(QStringLiteral("TOPSECRET")));

    // Without a DOCTYPE an entity reference is simply undefined.
    expectFailure(
        readBytes(mainPartOnly(kDocumentOpen + "<w:p><w:r><w:t>&x;</w:t></w:r></w:p>" + kDocumentClose)),
        ReadFailure::Damaged, "word/document.xml: XML error: undefined entity at line 1");
}

TEST(HostileDocx, DoctypeRefusedInEveryPartRead)
{
    // The relationships part carries an empty internal subset; the refusal must come from the
    // relationships reader too and name that part, not only the main document.
    const QByteArray rels = "<!DOCTYPE r []><Relationships "
                            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";
    const QByteArray docx = test::makeZip(
        { { "[Content_Types].xml",
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>" },
            { "_rels/.rels", rels } });
    expectFailure(readBytes(docx), ReadFailure::Damaged, "_rels/.rels: DOCTYPE not allowed");
}

TEST(HostileDocx, DeepNesting)
{
    // A million nested elements: refused at the depth cap, quickly, without recursion.
    const int levels = 1000000;
    // One million nested w:sdt elements, well past the 100000-level cap; stored uncompressed so
    // the depth check, not the ratio check, is what fires.
    const QByteArray deep
        = kDocumentOpen + repeated("<w:sdt>", levels) + repeated("</w:sdt>", levels) + kDocumentClose;
    expectFailure(readBytes(mainPartOnly(deep, /*stored=*/true)), ReadFailure::Damaged,
        "word/document.xml: elements nested deeper than 100000 levels at line 1");
    // Deflated, the same part trips the ratio check first; either way a clean error.
    EXPECT_EQ(
        static_cast<int>(readBytes(mainPartOnly(deep)).failure), static_cast<int>(ReadFailure::Damaged));

    // Deep but sane nesting reads.
    const int sane = 5000;
    // 5000 pairs of sdt and sdtContent nest 10000 levels deep, a tenth of the cap, and the single
    // paragraph inside must still come through.
    const QByteArray nested = kDocumentOpen + repeated("<w:sdt><w:sdtContent>", sane)
        + "<w:p><w:r><w:t>deep</w:t></w:r></w:p>" + repeated("</w:sdtContent></w:sdt>", sane)
        + kDocumentClose;
    const DocumentText result = readBytes(mainPartOnly(nested, true));
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(result.text, QStringLiteral("deep\r"));
}

TEST(HostileDocx, MalformedXmlNamesPartAndPosition)
{
    // A w:t closed by </w:r> is a mismatched tag; the error must name the part and give line and
    // column.
    const QByteArray xml = kDocumentOpen + "<w:p><w:r><w:t>a</w:r></w:p>" + kDocumentClose;
    expectFailure(readBytes(mainPartOnly(xml)), ReadFailure::Damaged,
        "word/document.xml: XML error: mismatched tag at line 1, column");
    // The part stops mid-text with open elements; only the part name and the XML-error prefix are
    // checked, since the exact message for an early end is not fixed here.
    const QByteArray cut = kDocumentOpen + "<w:p><w:r><w:t>a";
    expectFailure(readBytes(mainPartOnly(cut)), ReadFailure::Damaged, "word/document.xml: XML error:");
}

TEST(HostileDocx, EntryNamesRefused)
{
    // After renaming, two central-directory records carry the same name; the reader must refuse
    // rather than pick one of them.
    QByteArray withTwin = test::makeZip({ { "[Content_Types].xml", "x" }, { "_rels/.rels", "x" },
        { "word/document.xml", "a" }, { "word/documenX.xml", "b" } });
    const auto records = test::zipRecords(withTwin);
    renameZipEntry(withTwin, recordNamed(records, "word/documenX.xml"), "word/document.xml");
    expectFailure(readBytes(withTwin), ReadFailure::Damaged, "two entries named \"word/document.xml\"");

    // Names differing only in letter case count as equivalent part names and are refused together.
    const QByteArray caseTwin = test::makeZip(
        { { "[Content_Types].xml", "x" }, { "word/document.xml", "a" }, { "Word/Document.xml", "b" } });
    expectFailure(readBytes(caseTwin), ReadFailure::Damaged,
        "equivalent names \"word/document.xml\" and \"Word/Document.xml\"");

    // 5001 empty stored entries; the refusal message must report the count.
    std::vector<ZipEntry> many;
    for (int i = 0; i < 5001; ++i)
        many.push_back({ "f" + std::to_string(i), {}, true });
    expectFailure(readBytes(test::makeZip(many)), ReadFailure::Damaged, "5001 entries");
}

TEST(HostileDocx, MainPartResolution)
{
    // Each case places the same main part under a name and points the package relationship at it
    // through `target`; success means the paragraph text "found\r" comes back.
    const QByteArray xml = test::documentXml(QStringLiteral("<w:p><w:r><w:t>found</w:t></w:r></w:p>"));
    struct Case {
        const char* what;
        std::string part;
        QString target;
        ReadFailure failure;
        const char* detail;
    };
    // Targets are resolved as part names: %20 decodes to a space, a leading slash and . or ..
    // segments are normalised, but a path that climbs above the root, a URI scheme or a network
    // path is refused, and a target naming no entry reports the missing part.
    const Case cases[] = {
        { "any name", "content/main body.xml", QStringLiteral("content/main%20body.xml"), ReadFailure::None,
            "" },
        { "absolute", "word/document.xml", QStringLiteral("/word/document.xml"), ReadFailure::None, "" },
        { "dot segments", "word/document.xml", QStringLiteral("./word/x/../document.xml"), ReadFailure::None,
            "" },
        { "escape", "word/document.xml", QStringLiteral("../word/document.xml"), ReadFailure::Damaged,
            "points outside the package" },
        { "scheme", "word/document.xml", QStringLiteral("file:///etc/passwd"), ReadFailure::Damaged,
            "is not a part name" },
        { "network", "word/document.xml", QStringLiteral("//host/share/doc.xml"), ReadFailure::Damaged,
            "is not a part name" },
        { "missing", "word/document.xml", QStringLiteral("word/other.xml"), ReadFailure::Damaged,
            "main document part \"word/other.xml\" is missing" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DocumentText result = readBytes(test::makePackage(c.part, xml, test::kWordMainType, c.target));
        if (c.failure == ReadFailure::None) {
            ASSERT_TRUE(result.ok()) << result.reason().toStdString();
            EXPECT_EQ(result.text, QStringLiteral("found\r"));
        } else {
            expectFailure(result, c.failure, c.detail);
        }
    }
}

TEST(HostileDocx, PackageKinds)
{
    const QByteArray xml = test::documentXml(QStringLiteral("<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
    // Macro-enabled documents and both template kinds share the Word body format, so each content
    // type must read like a plain document.
    const char* kMacroType = "application/vnd.ms-word.document.macroEnabled.main+xml";
    const char* kTemplateType
        = "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
    const char* kMacroTemplateType = "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";
    for (const char* type : { kMacroType, kTemplateType, kMacroTemplateType }) {
        const DocumentText result = readBytes(test::makePackage(
            "word/document.xml", xml, QString::fromUtf8(type), QStringLiteral("word/document.xml")));
        EXPECT_TRUE(result.ok()) << type << ": " << result.reason().toStdString();
    }
    // Spreadsheet and presentation packages are recognised from their main content type and
    // reported as unsupported, not as damaged.
    expectFailure(
        readBytes(test::makePackage("xl/workbook.xml", "<workbook/>",
            QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"),
            QStringLiteral("xl/workbook.xml"))),
        ReadFailure::UnsupportedFormat, "spreadsheet package");
    expectFailure(
        readBytes(test::makePackage("ppt/presentation.xml", "<p/>",
            QStringLiteral(
                "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"),
            QStringLiteral("ppt/presentation.xml"))),
        ReadFailure::UnsupportedFormat, "presentation package");
    // The checks below walk the other ways a zip can fail to be a Word package: no main
    // relationship, no content types, no Word part at all, an OpenDocument package identified by
    // its mimetype entry, an encrypted one identified by encryption-data in its manifest, and a
    // part name used as a folder for another part.
    expectFailure(
        readBytes(test::makeZip(
            { { "[Content_Types].xml",
                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>" },
                { "_rels/.rels",
                    "<Relationships "
                    "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>" } })),
        ReadFailure::Damaged, "_rels/.rels names no main document part");
    expectFailure(readBytes(test::makeZip({ { "word/document.xml", xml } })), ReadFailure::Damaged,
        "package has no [Content_Types].xml");
    expectFailure(readBytes(test::makeZip({ { "readme.txt", "hello" } })), ReadFailure::UnsupportedFormat,
        "zip archive without a Word document part");
    expectFailure(
        readBytes(test::makeZip({ { "mimetype", "application/vnd.oasis.opendocument.spreadsheet", true },
            { "content.xml", "<office:document-content/>" } })),
        ReadFailure::UnsupportedFormat, "OpenDocument spreadsheet, not a Word document");
    expectFailure(
        readBytes(test::makeZip({ { "mimetype", "application/vnd.oasis.opendocument.text", true },
            { "META-INF/manifest.xml",
                "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                "<manifest:file-entry manifest:full-path=\"content.xml\"><manifest:encryption-data/>"
                "</manifest:file-entry></manifest:manifest>" } })),
        ReadFailure::PasswordProtected, "encrypted OpenDocument text");
    expectFailure(
        readBytes(test::makeZip({ { "word/document.xml", "a" }, { "word/document.xml/image1.gif", "b" } })),
        ReadFailure::Damaged, "part \"word/document.xml/image1.gif\" lies inside part \"word/document.xml\"");
}

TEST(HostileDocx, DamagedArchives)
{
    // The paragraph is long enough that the part is deflated, so the later byte corruption hits
    // compressed data.
    const QByteArray docx
        = makeDocx(QStringLiteral("<w:p><w:r><w:t>Some text that is long enough to be deflated, "
                                  "some text that is long enough.</w:t></w:r></w:p>"));
    // Cuts at half, 10 bytes short of the end and at 30 bytes; each must report a truncated or
    // corrupt archive rather than read past the buffer.
    for (const qsizetype keep : { docx.size() / 2, docx.size() - 10, qsizetype { 30 } }) {
        SCOPED_TRACE(keep);
        expectFailure(readBytes(docx.left(keep)), ReadFailure::Damaged, "zip archive truncated or corrupt: ");
    }

    QByteArray badCrc = docx;
    const auto records = test::zipRecords(badCrc);
    const auto& record = recordNamed(records, "word/document.xml");
    // Only the recorded CRC changes; the data inflates normally and the mismatch must be caught
    // after inflating.
    patchZipField(badCrc, record, test::ZipField::Crc, 0x12345678);
    expectFailure(readBytes(badCrc), ReadFailure::Damaged, "word/document.xml: CRC mismatch");

    // Corrupt deflate data inside an otherwise sound archive.
    QByteArray garbled = docx;
    // Data offset computed as the fixed 30-byte local header plus the entry name plus 4 more
    // bytes; 16 bytes of 0xFF from there corrupt the deflate stream while the directory stays
    // intact.
    const qsizetype dataStart = record.localOffset + 30 + static_cast<qsizetype>(record.name.size()) + 4;
    for (int i = 0; i < 16; ++i)
        garbled[dataStart + i] = static_cast<char>(0xFF);
    const DocumentText result = readBytes(garbled);
    // Only the failure kind and the part-name prefix are checked, since which inflate error is hit
    // depends on how the corrupted bits decode.
    EXPECT_EQ(static_cast<int>(result.failure), static_cast<int>(ReadFailure::Damaged))
        << result.reason().toStdString();
    EXPECT_TRUE(result.detail.startsWith(QStringLiteral("word/document.xml: ")))
        << result.reason().toStdString();
}

// One document's parts share one budget of inflated bytes, the packages it imports included: each
// part read, whole or streamed, takes from it, and a part that would pass it is refused.
TEST(HostileDocx, ThePartsOfADocumentShareOneBudgetOfInflatedBytes)
{
    // The small part is inflated whole and the large one is streamed, so both read paths draw on
    // the budget.
    const QByteArray small = QByteArray("small part ").repeated(100); // 1,100 bytes: inflated whole
    const QByteArray large = QByteArray("large part, streamed ").repeated(1'000'000); // 21 MB
    const QByteArray zip = test::makeZip({ { "small.xml", small }, { "large.xml", large } });
    documents::MemoryByteSource source(zip.constData(), static_cast<std::size_t>(zip.size()));
    const auto budget = std::make_shared<documents::InflateBudget>();
    // Budget is exactly two small reads plus one large read plus 10: 1,100 + 21,000,000 + 1,100
    // leaves 10 bytes, which the check below confirms.
    budget->left = 2 * small.size() + large.size() + 10;
    DocumentText why;
    const auto first = documents::ZipPackage::open(source, why, budget);
    // Both packages are opened on the same bytes with the same budget object, so reads through
    // either one are charged to one total.
    const auto second = documents::ZipPackage::open(source, why, budget); // an imported package
    ASSERT_TRUE(first && second);
    // Opens one entry with a 64 MiB per-part bound and returns its bytes, or an empty array with
    // `why` set when opening or reading fails.
    const auto readAll = [&](const documents::ZipPackage& package, const char* name) {
        const auto entry = package.openEntry(package.find(QString::fromLatin1(name)),
            QString::fromLatin1(name), std::uint64_t { 64 } << 20, why);
        QByteArray bytes;
        if (entry && !entry->readAll(bytes))
            why = entry->failure();
        return entry && entry->failure().ok() ? bytes : QByteArray();
    };
    EXPECT_EQ(readAll(*first, "small.xml"), small);
    EXPECT_EQ(readAll(*second, "large.xml"), large);
    EXPECT_EQ(readAll(*second, "small.xml"), small);
    EXPECT_EQ(budget->left, 10u);
    // With 10 bytes left, the second large read is refused and the error reports the document-wide
    // limit, and even a 1,100-byte small read afterwards is refused.
    EXPECT_EQ(readAll(*first, "large.xml"), QByteArray());
    EXPECT_TRUE(why.detail.startsWith(
        QStringLiteral("large.xml: the parts of the document inflate to more than 1073741824 bytes in all")))
        << why.reason().toStdString();
    EXPECT_EQ(readAll(*first, "small.xml"), QByteArray());
}

// Entry bytes as the readers get them, read in chunks; empty with `failure` filled when refused.
QByteArray entryBytes(const QByteArray& zip, const std::string& name, QString& failure)
{
    // Reads in 5000-byte chunks as the part readers do: read returns 0 at the end and a negative
    // count on failure, in which case the entry's own failure reason is returned with empty bytes.
    documents::MemoryByteSource source(zip.constData(), static_cast<std::size_t>(zip.size()));
    DocumentText why;
    const auto package = documents::ZipPackage::open(source, why);
    const auto index = package ? package->find(QString::fromStdString(name)) : -1;
    const auto entry
        = index >= 0 ? package->openEntry(index, QString::fromStdString(name), 64u << 20, why) : nullptr;
    QByteArray out;
    char buffer[5000];
    for (std::int64_t got; entry && (got = entry->read(buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            failure = entry->failure().reason();
            return {};
        }
        out.append(buffer, static_cast<qsizetype>(got));
    }
    // No entry means the open or the lookup failed; its reason comes from `why`.
    if (!entry)
        failure = why.reason();
    return out;
}

TEST(HostileDocx, SmallEntriesInflatedWholeAndLargeOnesStreamedGiveTheSameBytes)
{
    // Small entries are inflated in one call, entries past the ratio window are streamed; both must
    // give exactly the stored bytes, and a header that lies about the small one must not pass.
    std::mt19937 random(5);
    const auto text = [&random](qsizetype size) {
        QByteArray t(size, ' ');
        for (char& c : t)
            c = "etaoin shrdlu\n"[random() % 14];
        return t;
    };
    // 300 KiB goes down the whole-entry path and 3 MiB down the streamed path; both must give back
    // exactly the stored bytes.
    const QByteArray small = text(300 * 1024), large = text(3 * 1024 * 1024);
    const QByteArray zip = test::makeZip({ { "small.txt", small }, { "large.txt", large } });
    QString failure;
    EXPECT_TRUE(entryBytes(zip, "small.txt", failure) == small) << failure.toStdString();
    EXPECT_TRUE(entryBytes(zip, "large.txt", failure) == large) << failure.toStdString();

    const auto records = test::zipRecords(zip);
    struct Lie {
        test::ZipField field;
        std::uint32_t value;
    };
    // Three header lies on the small entry: a wrong CRC, a size of 200 KiB (below its real 300
    // KiB) and one of 400 KiB (above it).
    for (const Lie lie :
        { Lie { test::ZipField::Crc, 0x12345678 }, Lie { test::ZipField::UncompressedSize, 200 * 1024 },
            Lie { test::ZipField::UncompressedSize, 400 * 1024 } }) {
        QByteArray patched = zip;
        test::patchZipField(patched, recordNamed(records, "small.txt"), lie.field, lie.value);
        failure.clear();
        const QByteArray got = entryBytes(patched, "small.txt", failure);
        SCOPED_TRACE(lie.value);
        // Any lie may either be refused or still give the true bytes, but never different bytes; a
        // wrong CRC must additionally be reported as a mismatch.
        EXPECT_TRUE(got.isEmpty() || got == small) << got.size();
        if (lie.field == test::ZipField::Crc) {
            EXPECT_TRUE(failure.contains(QStringLiteral("CRC mismatch"))) << failure.toStdString();
        }
    }
}

TEST(HostileDocx, CompoundFiles)
{
    // Compound files are told apart by their stream names: an encrypted OOXML package, a Word
    // 97-2003 document whose FIB is cut short, and an Excel workbook.
    expectFailure(readBytes(test::makeCompoundFile(
                      { QStringLiteral("EncryptionInfo"), QStringLiteral("EncryptedPackage") })),
        ReadFailure::PasswordProtected, "encrypted OOXML package");
    expectFailure(
        readBytes(test::makeCompoundFile({ QStringLiteral("WordDocument"), QStringLiteral("1Table") })),
        ReadFailure::Damaged, "WordDocument stream: FIB truncated");
    expectFailure(readBytes(test::makeCompoundFile({ QStringLiteral("Workbook") })),
        ReadFailure::UnsupportedFormat, "Excel 97-2003 workbook");

    // A directory chain that loops on itself, and a FAT sector beyond the end of the file.
    QByteArray loop = test::makeCompoundFile({ QStringLiteral("EncryptedPackage") });
    // Writes little-endian 1 into the four bytes at 512 + 4, so by the reader's account the
    // directory chain at sector 1 leads back to sector 1; the reader must stop instead of looping.
    loop[512 + 4] = 1;
    loop[512 + 5] = loop[512 + 6] = loop[512 + 7] = 0;
    expectFailure(readBytes(loop), ReadFailure::Damaged, "directory chain broken at sector 1");
    QByteArray farFat = test::makeCompoundFile({ QStringLiteral("EncryptedPackage") });
    // Setting the byte at 0x4C to 0x70 makes the header name sector 112 as a FAT sector, which
    // lies past the end of this small file.
    farFat[0x4C] = static_cast<char>(0x70);
    expectFailure(readBytes(farFat), ReadFailure::Damaged, "FAT sector 112 outside the file");
    // 300 bytes is less than the 512-byte header, so the file is refused as truncated before any
    // sector is read.
    expectFailure(readBytes(test::makeCompoundFile({}).left(300)), ReadFailure::Damaged, "header truncated");
}

} // namespace
} // namespace lexomira
