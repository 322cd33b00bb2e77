// Large hostile files: each is refused (or read) from the few bytes that matter, never by reading,
// inflating or allocating what the file claims. Large files are sparse: they cost no memory.
#include "PackageBuilder.h"
#include "ReaderChecks.h"

#include "documents/DocumentReader.h"

#include <gtest/gtest.h>

#include <QString>

#include <random>

namespace lexomira {
namespace {

using test::expectFailure;
using test::readBytes;
using test::readSource;
using test::SparseSource;
using test::WordDocumentPlan;
using test::writeLe16;
using test::writeLe32;

constexpr std::uint64_t k2GiB = std::uint64_t { 2 } << 30;

QByteArray randomLetters(qsizetype size, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray letters(size, 'a');
    for (char& c : letters)
        c = static_cast<char>('a' + random() % 26);
    return letters;
}

TEST(HostileLarge, ADocumentDeflatingFarPastAHundredToOneAtItsStartIsRead)
{
    // 8 MB of one paragraph deflate about 1000:1; random letters after it keep the entry as a
    // whole under 100:1. Neither ratio makes it a bomb.
    QByteArray xml
        = QByteArray("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                     "<w:body>")
        + QByteArray("<w:p><w:r><w:t>a a</w:t></w:r></w:p>").repeated(8 * 1024 * 1024 / 36);
    xml += "<w:p><w:r><w:t>" + randomLetters(400 * 1024, 11) + "</w:t></w:r></w:p></w:body></w:document>";
    const QByteArray docx = test::makePackage(
        "word/document.xml", xml, test::kWordMainType, QStringLiteral("word/document.xml"));
    ASSERT_LT(xml.size() / docx.size(), 100);
    const DocumentText result = readBytes(docx);
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_TRUE(result.text.startsWith(QStringLiteral("a a\ra a\r")));
    EXPECT_EQ(result.text.count(u'\r'), 8 * 1024 * 1024 / 36 + 1);
}

// A sound document whose header claims 4,000,000 FAT sectors, at the start of a 2 GiB file.
QByteArray claimingFatSectors()
{
    WordDocumentPlan plan;
    plan.pieces = { { QStringLiteral("sparse but sound\r") } };
    QByteArray head = test::makeWordDocument(plan);
    writeLe32(head, 0x2C, 4000000);
    return head;
}

// RTF has a size limit as plain text has: a larger file is refused before it is read.
TEST(HostileLarge, RtfPastItsSizeLimitIsRefusedUnread)
{
    SparseSource source(std::uint64_t { 600 } << 20);
    source.write(0, QByteArray("{\\rtf1\\ansi a"));
    expectFailure(
        readSource(source), ReadFailure::Damaged, "RTF document larger than 536870912 bytes, the limit");
    EXPECT_LT(source.bytesRead(), 64u * 1024);
}

TEST(HostileLarge, FatSectorsRepeatedAreRefused)
{
    QByteArray head = claimingFatSectors();
    for (int i = 1; i < 109; ++i)
        writeLe32(head, 0x4C + 4 * i, 0); // the one real FAT sector, again and again
    SparseSource source(k2GiB);
    source.write(0, head);
    expectFailure(readSource(source), ReadFailure::Damaged, "OLE2 compound file: FAT sector 0 listed twice");
    EXPECT_LT(source.bytesRead(), 64u * 1024);
}

TEST(HostileLarge, FatIsCappedAtWhatTheFileCanUse)
{
    // Distinct FAT sectors, listed by the header and a long DIFAT chain: only the 32,768 that
    // can describe a 2 GiB file are read, and the document reads.
    QByteArray head = claimingFatSectors();
    std::uint32_t next = 1000000;
    for (int i = 1; i < 109; ++i)
        writeLe32(head, 0x4C + 4 * i, next++);
    constexpr std::uint32_t kDifatStart = 3000000, kDifatSectors = 258;
    writeLe32(head, 0x44, kDifatStart);
    QByteArray difat(kDifatSectors * 512, '\0');
    for (std::uint32_t s = 0; s < kDifatSectors; ++s) {
        for (int i = 0; i < 127; ++i)
            writeLe32(difat, s * 512 + 4 * i, next++);
        writeLe32(difat, s * 512 + 508, s + 1 < kDifatSectors ? kDifatStart + s + 1 : 0xFFFFFFFE);
    }
    SparseSource source(k2GiB);
    source.write(0, head);
    source.write((std::uint64_t { kDifatStart } + 1) * 512, difat);
    const DocumentText result = readSource(source);
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(result.text, QStringLiteral("sparse but sound\r"));
    EXPECT_LT(source.bytesRead(), 20u * 1024 * 1024);
}

TEST(HostileLarge, WordDocumentStreamReadOnlyWhereThePieceTablePoints)
{
    // 4 MB of the stream that no piece names are never read; a broken FIB is refused before
    // anything past it is read.
    const auto padded = [](std::uint16_t nFib) {
        WordDocumentPlan plan;
        plan.pieces = { { QStringLiteral("read in parts\r") } };
        plan.patch = [nFib](QByteArray& document, QByteArray&) {
            document.append(QByteArray(4 * 1024 * 1024, 'z'));
            writeLe16(document, 2, nFib);
        };
        return test::makeWordDocument(plan);
    };
    const QByteArray sound = padded(193);
    SparseSource soundSource(static_cast<std::uint64_t>(sound.size()));
    soundSource.write(0, sound);
    const DocumentText result = readSource(soundSource);
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(result.text, QStringLiteral("read in parts\r"));
    EXPECT_LT(soundSource.bytesRead(), 256u * 1024);

    const QByteArray broken = padded(0x6E00);
    SparseSource brokenSource(static_cast<std::uint64_t>(broken.size()));
    brokenSource.write(0, broken);
    expectFailure(
        readSource(brokenSource), ReadFailure::Damaged, "WordDocument stream: implausible FIB version");
    EXPECT_LT(brokenSource.bytesRead(), 128u * 1024);
}

TEST(HostileLarge, MainTextBeyondTheLimitIsRefusedBeforeItIsRead)
{
    // Word for Windows 2.0: a 2 GiB file that claims all of itself as text.
    QByteArray header(0x80, '\0');
    header[0] = '\xDB';
    header[1] = '\xA5';
    header[2] = 0x2D;
    writeLe32(header, 0x18, 0x80);
    writeLe32(header, 0x34, static_cast<std::uint32_t>(k2GiB - 0x80));
    SparseSource source(k2GiB);
    source.write(0, header);
    expectFailure(readSource(source), ReadFailure::Damaged,
        "Word for Windows 1.x/2.0 document: main text of 2147483520 characters, longer than 67108864, the "
        "limit");
    EXPECT_LT(source.bytesRead(), 8192u);

    // Word 97: a text count past the limit.
    WordDocumentPlan plan;
    plan.pieces = { { QStringLiteral("short\r") } };
    plan.patch
        = [](QByteArray& document, QByteArray&) { writeLe32(document, test::kFibCcpText, 68 * 1024 * 1024); };
    expectFailure(readBytes(test::makeWordDocument(plan)), ReadFailure::Damaged,
        "WordDocument stream: main text of 71303168 characters, longer than 67108864, the limit");
}

TEST(HostileLarge, LongTextsReadAcrossChunks)
{
    // Texts longer than the part read at a time, with hidden text across a chunk's end.
    const QString longWords = QStringLiteral("words ").repeated(200000) + QLatin1Char('\r');
    const QString wide = QStringLiteral("\u00E9t\u00E9 \u4E2D ").repeated(120000) + QLatin1Char('\r');
    WordDocumentPlan plan;
    plan.pieces = { { longWords }, { wide, false } };
    const std::uint32_t hiddenFrom = 1048570, hiddenTo = 1048590; // the first chunk ends at 1048576
    plan.characterRuns = { { hiddenFrom, hiddenTo, QByteArray("\x3C\x08\x01", 3) } };
    const DocumentText result = readBytes(test::makeWordDocument(plan));
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    const QString all = longWords + wide;
    EXPECT_TRUE(result.text == all.left(hiddenFrom) + all.mid(hiddenTo))
        << result.text.size() << " " << all.size();

    QByteArray file(0x80, '\0');
    file[0] = '\xDB';
    file[1] = '\xA5';
    file[2] = 0x2D;
    const QByteArray text = longWords.toLatin1();
    writeLe32(file, 0x18, 0x80);
    writeLe32(file, 0x34, static_cast<std::uint32_t>(text.size()));
    const DocumentText old = readBytes(file + text);
    ASSERT_TRUE(old.ok()) << old.reason().toStdString();
    EXPECT_TRUE(old.text == longWords);
}

} // namespace
} // namespace lexomira
