// Broken and hostile Word binary documents: every offset and count is checked, so each ends in
// a clear "damaged" naming what is broken, never a crash, a hang or a huge allocation.
#include "PackageBuilder.h"
#include "ReaderChecks.h"

#include "documents/DocumentReader.h"

#include <gtest/gtest.h>

#include <QString>

#include <random>

namespace lexomira {
namespace {

using test::readBytes;

using test::readLe32;
using test::WordDocumentPlan;
using test::writeLe32;

// Checks one rejected read. The failure must be Damaged, the detail must contain `detailPart`, and
// no text may come back. The reader's full reason is printed on any mismatch.
void expectDamaged(const DocumentText& result, const QString& detailPart)
{
    // Tags every failure below with the expected detail, because many cases share this helper.
    SCOPED_TRACE(detailPart.toStdString());
    // Both sides are cast to int so a mismatch prints as plain numbers.
    EXPECT_EQ(static_cast<int>(result.failure), static_cast<int>(ReadFailure::Damaged))
        << result.reason().toStdString();
    // This checks for a substring, not equality, because some details go on past what the case
    // pins down. PiecePastTheEnd, for example, matches only up to "(piece at character 12".
    EXPECT_TRUE(result.detail.contains(detailPart)) << result.reason().toStdString();
    // A damaged document gives no partial text.
    EXPECT_TRUE(result.text.isEmpty());
}

// A sound document; `longText` makes the WordDocument stream big enough for regular sectors.
WordDocumentPlan soundPlan(bool longText = false)
{
    // Two pieces, the second marked `false` (not compressed), so both piece encodings are read.
    // "first piece " is characters 0 to 12 and "second piece\r" is 12 to 25, which is why
    // PieceTableShort reports character 25.
    WordDocumentPlan plan;
    plan.pieces = { { QStringLiteral("first piece ") }, { QStringLiteral("second piece\r"), false } };
    // Adds 5001 one-byte characters, so the WordDocument stream outgrows the mini stream.
    if (longText)
        plan.pieces.push_back({ QString(5000, QLatin1Char('x')) + QLatin1Char('\r') });
    return plan;
}

// The piece table this builder writes: at 0 in the table stream, 0x02, lcb, CPs, descriptors.
constexpr qsizetype kFirstCp = 5;

// One damage case. `patch` edits the built WordDocument stream (`document`) and the table stream
// through WordDocumentPlan::patch. `detail` is the part of the failure detail the case must
// produce; the properties test leaves it null.
struct StreamCase {
    const char* name;
    std::function<void(QByteArray& document, QByteArray& table)> patch;
    const char* detail;
};

TEST(HostileDoc, BrokenFibAndPieceTable)
{
    // Worked numbers: 0x6E00 written as the version is 28160, and 0x7FFFFFFF as the main text
    // length is 2147483647. The piece table's CPs begin at kFirstCp, four bytes each (here 0, 12,
    // 25), so kFirstCp + 4 is piece 1's CP, and 256 there breaks the order. kFirstCp + 12 passes
    // those three CPs to the eight-byte descriptors, whose file offset sits two bytes in; a
    // further + 8 reaches the second descriptor, the piece at character 12. The count at 0x98 set
    // to 65535 is reported like a short FIB.
    const StreamCase cases[] = {
        { "FibTruncated", [](QByteArray& d, QByteArray&) { d.truncate(0x30); },
            "WordDocument stream: FIB truncated" },
        { "FcLcbCountTooLarge", [](QByteArray& d, QByteArray&) { test::writeLe16(d, 0x98, 0xFFFF); },
            "WordDocument stream: FIB truncated" },
        { "ImplausibleVersion", [](QByteArray& d, QByteArray&) { test::writeLe16(d, 2, 0x6E00); },
            "WordDocument stream: implausible FIB version 28160" },
        { "MainTextLongerThanStream",
            [](QByteArray& d, QByteArray&) { writeLe32(d, test::kFibCcpText, 0x7FFFFFFF); },
            "WordDocument stream: main text of 2147483647 characters" },
        { "ClxPastTheEnd", [](QByteArray& d, QByteArray&) { writeLe32(d, test::kFibFcClx, 0x10000); },
            "1Table stream: piece table points past the end" },
        { "ClxHugeLength", [](QByteArray& d, QByteArray&) { writeLe32(d, test::kFibFcClx + 4, 0xFFFFFFF0); },
            "1Table stream: piece table points past the end" },
        { "NoPieceTable", [](QByteArray&, QByteArray& t) { t[0] = 0x07; },
            "1Table stream: piece table missing" },
        { "PropertyListRunsOver",
            [](QByteArray&, QByteArray& t) { t[0] = 0x01, t[1] = '\xFF', t[2] = '\x7F'; },
            "1Table stream: piece table missing" },
        { "PieceCountDoesNotFit", [](QByteArray&, QByteArray& t) { writeLe32(t, 1, 0x7FFFFFF0); },
            "1Table stream: piece table of 2147483632 bytes does not fit" },
        { "PiecesOutOfOrder", [](QByteArray&, QByteArray& t) { writeLe32(t, kFirstCp + 4, 0x100); },
            "1Table stream: piece table out of order at piece 1" },
        { "PieceTableShort", [](QByteArray& d, QByteArray&) { writeLe32(d, test::kFibCcpText, 200); },
            "1Table stream: piece table ends at character 25 before the main text ends at 200" },
        { "PiecePastTheEnd",
            [](QByteArray&, QByteArray& t) { writeLe32(t, kFirstCp + 12 + 8 + 2, 0x00F00000); },
            "WordDocument stream: piece table points past the end (piece at character 12" },
        { "CompressedPiecePastTheEnd",
            [](QByteArray&, QByteArray& t) { writeLe32(t, kFirstCp + 12 + 2, 0x40000000u | 0x3FFFFFF0u); },
            "WordDocument stream: piece table points past the end (piece at character 0" },
        { "TableStreamMissing",
            [](QByteArray& d, QByteArray&) { d[0x0B] = static_cast<char>(d[0x0B] & ~0x02); },
            "stream 0Table missing" },
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh plan, so no patch carries into the next.
        WordDocumentPlan plan = soundPlan();
        plan.patch = c.patch;
        expectDamaged(readBytes(test::makeWordDocument(plan)), QString::fromUtf8(c.detail));
    }
}

// In the Word 6/95 layout (nFib 104), the cases write the text's start at FIB offset 0x18 and its
// length at 0x34. The start value 0x7FFFFF00 puts the text past the stream, read as one piece at
// character 0, and the length 0x10000000 is 268435456 characters.
TEST(HostileDoc, BrokenWord6Fib)
{
    // Word 6/95: the text at fcMin, or a piece table in the WordDocument stream when fast-saved.
    const StreamCase cases[] = {
        { "FibTruncated", [](QByteArray& d, QByteArray&) { d.truncate(0x100); },
            "WordDocument stream: FIB truncated" },
        { "TextPastTheEnd", [](QByteArray& d, QByteArray&) { writeLe32(d, 0x18, 0x7FFFFF00); },
            "WordDocument stream: piece table points past the end (piece at character 0" },
        { "MainTextLongerThanStream", [](QByteArray& d, QByteArray&) { writeLe32(d, 0x34, 0x10000000); },
            "WordDocument stream: main text of 268435456 characters" },
        { "ClxPastTheEnd",
            [](QByteArray& d, QByteArray&) {
                // Turns on the fast-saved bit (0x04 at 0x0A), so the reader looks for a piece
                // table at the offset stored at 0x160, which now points past the stream.
                d[0x0A] = static_cast<char>(d[0x0A] | 0x04);
                writeLe32(d, 0x160, 0x10000);
            },
            "WordDocument stream: piece table points past the end" },
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        WordDocumentPlan plan;
        plan.nFib = 104;
        plan.pieces = { { QStringLiteral("Word 95 text\r") } };
        plan.patch = c.patch;
        expectDamaged(readBytes(test::makeWordDocument(plan)), QString::fromUtf8(c.detail));
    }
}

TEST(HostileDoc, BrokenCharacterPropertiesLeaveTheTextReadable)
{
    // Bin table and FKP pages that point anywhere: the properties are skipped, the text stays.
    const StreamCase cases[] = {
        { "PagePastTheEnd", [](QByteArray&, QByteArray& t) { writeLe32(t, t.size() - 4, 0x3FFFFF); },
            nullptr },
        { "BinTablePastTheEnd",
            [](QByteArray& d, QByteArray&) { writeLe32(d, test::kFibFcPlcfBteChpx, 0xFFFFFF00); }, nullptr },
        { "RunCountTooLarge", [](QByteArray& d, QByteArray&) { d[d.size() - 1] = '\xFF'; }, nullptr },
        { "PropertyOffsetAtPageEnd",
            [](QByteArray& d, QByteArray&) {
                // The FKP page is the stream's last 512 bytes. Its three four-byte FCs (two runs)
                // end at byte 12, where the runs' offset bytes start. 0xFF doubled is 510, so the
                // first run's properties would start at byte 510, beside the page's last byte.
                d[d.size() - 512 + 4 * 3] = '\xFF';
                d[d.size() - 512 + 4 * 3 + 1] = '\xFF';
            },
            nullptr },
        { "SprmLengthPastTheList",
            [](QByteArray& d, QByteArray&) {
                const qsizetype page = d.size() - 512;
                // Offset bytes count two-byte words, so the second run's byte doubled gives where
                // its property list starts in the page.
                const qsizetype chpx = 2 * static_cast<unsigned char>(d[page + 4 * 3 + 1]);
                // The list is given a length byte of 3, then a two-byte code whose operand is
                // variable length. Its length byte 0xFF claims 255 operand bytes where the
                // three-byte list has only one left.
                d[chpx + page] = 3;
                d[chpx + page + 1] = '\x00';
                d[chpx + page + 2] = '\xC8'; // variable length
                d[chpx + page + 3] = '\xFF';
            },
            nullptr },
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        WordDocumentPlan plan = soundPlan();
        // The runs cover only characters 0 to 12, the first piece. The second piece's text must
        // therefore come out whole whether the properties are applied or skipped.
        plan.characterRuns
            = { { 0, 6, QByteArray("\x35\x08\x01", 3) }, { 6, 12, QByteArray("\x00\x08\x00", 3) } };
        plan.patch = c.patch;
        const DocumentText result = readBytes(test::makeWordDocument(plan));
        // Damaged properties must not fail the read.
        ASSERT_TRUE(result.ok()) << result.reason().toStdString();
        EXPECT_TRUE(result.text.endsWith(QStringLiteral("second piece\r")));
    }
}

// The start sector of the n-th stream (1 = WordDocument), from the builder's directory in sector 1.
std::uint32_t streamStart(const QByteArray& file, int entry)
{
    // Sector n starts at byte (n + 1) * 512, past the header, so sector 1 is at 1024. Directory
    // entries are 128 bytes, with the start sector at 0x74 and the size at 0x78 (used below). For
    // entry 1 that is 1024 + 128 + 0x74 = 1268.
    return readLe32(file, 2 * 512 + entry * 128 + 0x74);
}

TEST(HostileDoc, BrokenCompoundFileChains)
{
    // Enough pieces for a piece table over two mini sectors.
    WordDocumentPlan plan = soundPlan(true);
    for (int i = 0; i < 8; ++i)
        plan.pieces.push_back({ QStringLiteral("piece %1 ").arg(i) });
    const QByteArray sound = test::makeWordDocument(plan);
    ASSERT_TRUE(readBytes(sound).ok());
    const std::uint32_t wordStart = streamStart(sound, 1);
    // WordDocument is large enough for regular sectors, so its chain runs through the FAT in
    // sector 0 at byte 512; the entry for sector s is at 512 + 4 * s.
    const qsizetype fat = 512;
    const qsizetype miniFat = 3 * 512; // sector 2: 1Table is small and lives in the mini stream

    QByteArray loop = sound;
    // Sector wordStart + 3 now links back to wordStart + 1, which the walk has already passed. The
    // reader must catch that revisit rather than loop forever.
    writeLe32(loop, fat + 4 * (wordStart + 3), wordStart + 1);
    expectDamaged(
        readBytes(loop), QStringLiteral("stream WordDocument: chain loops at sector %1").arg(wordStart + 1));

    QByteArray outside = sound;
    // Links to a sector far beyond the file's sector count.
    writeLe32(outside, fat + 4 * (wordStart + 2), 0x00FFFFF0);
    expectDamaged(readBytes(outside), QStringLiteral("stream WordDocument: chain points outside the file"));

    QByteArray early = sound;
    // An end-of-chain mark right after the first sector while the directory still gives the full
    // size, so only 512 bytes of the stream are reachable.
    writeLe32(early, fat + 4 * wordStart, 0xFFFFFFFE);
    expectDamaged(readBytes(early), QStringLiteral("stream WordDocument: chain ends after 512 of"));

    QByteArray huge = sound;
    // Entry 1's size field (0x78) is set to 4294967040, far more than the file holds.
    writeLe32(huge, 2 * 512 + 128 + 0x78, 0xFFFFFF00);
    expectDamaged(readBytes(huge), QStringLiteral("stream WordDocument: size 4294967040 exceeds the file"));

    QByteArray miniLoop = sound;
    const std::uint32_t tableStart = streamStart(sound, 2);
    // The mini FAT entry of 1Table's first mini sector now names itself.
    writeLe32(miniLoop, miniFat + 4 * tableStart, tableStart);
    expectDamaged(
        readBytes(miniLoop), QStringLiteral("stream 1Table: mini chain loops at sector %1").arg(tableStart));

    QByteArray miniOutside = sound;
    // 1Table's start sector (entry 2) is set to 0x7FFF, past the end of the mini stream.
    writeLe32(miniOutside, 2 * 512 + 2 * 128 + 0x74, 0x7FFF);
    expectDamaged(
        readBytes(miniOutside), QStringLiteral("stream 1Table: mini chain points outside the mini stream"));
}

TEST(HostileDoc, EveryTruncationIsDamaged)
{
    const QByteArray sound = test::makeWordDocument(soundPlan(true));
    ASSERT_TRUE(readBytes(sound).ok());
    // Cut anywhere before the last sector: some stream or structure is missing. (Cut to nothing,
    // it is an empty file, which reads as a blank document.)
    for (qsizetype length = 97; length < sound.size() - 512; length += 97) {
        SCOPED_TRACE(length);
        const DocumentText result = readBytes(sound.left(length));
        EXPECT_FALSE(result.ok());
        // Below 512 bytes even the compound file header is incomplete, so only the failure itself
        // is checked there.
        if (length >= 512) {
            EXPECT_EQ(static_cast<int>(result.failure), static_cast<int>(ReadFailure::Damaged))
                << result.reason().toStdString();
        }
    }
}

TEST(HostileDoc, RandomDamageNeverBreaksTheReader)
{
    // Seeded byte flips over a document with every structure the reader touches.
    WordDocumentPlan plan = soundPlan();
    // Adds a PAGE field with result "1", two cells and a row end, so flips can land in field and
    // table handling.
    plan.pieces.push_back({ QStringLiteral("\x13 PAGE \x14"
                                           "1\x15 a\x07"
                                           "b\x07\x07\r") });
    // A piece whose own property list is the Word 97-2003 deleted mark (the bytes of
    // Sprms::deleted in WordBinaryTest).
    plan.pieces.push_back({ QStringLiteral("gone\r"), false, QByteArray("\x00\x08\x01", 3) });
    // Character runs: the deleted mark again, and over characters 20 to 22 a property list like
    // the symbol one in SymbolStandsForItsPlaceholder.
    plan.characterRuns
        = { { 0, 6, QByteArray("\x00\x08\x01", 3) }, { 20, 22, QByteArray("\x09\x6A\x00\x00\xB0\xF0", 6) } };
    // The first paragraph run uses the bytes NestedTableCellsEndWithCellMarks gives an inner cell.
    plan.paragraphRuns
        = { { 0, 25, QByteArray("\x4B\x24\x01", 3) }, { 25, 40, QByteArray("\x16\x24\x01", 3) } };
    const QByteArray sound = test::makeWordDocument(plan);
    // A fixed seed makes every round, and any failure, repeat exactly.
    std::mt19937 random(20240613);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = sound;
        // One to eight changed bytes per round, each at a random position with a random value.
        const int flips = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < flips; ++i)
            bytes[static_cast<qsizetype>(random() % static_cast<std::uint32_t>(bytes.size()))]
                = static_cast<char>(random());
        const DocumentText result = readBytes(bytes);
        if (result.ok()) {
            ++read;
            // A successful read is either empty or ends in a paragraph mark.
            EXPECT_TRUE(result.text.isEmpty() || result.text.endsWith(QChar(13)));
        } else {
            // A failure carries no text and must name what broke.
            EXPECT_TRUE(result.text.isEmpty());
            EXPECT_FALSE(result.detail.isEmpty()) << result.reason().toStdString();
        }
    }
    // Some mutants must still read, so the rounds reach past the first checks into text mapping.
    EXPECT_GT(read, 0);
}

} // namespace
} // namespace lexomira
