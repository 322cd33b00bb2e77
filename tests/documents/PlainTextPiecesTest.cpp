// Plain text read piece by piece (as an altChunk import inflates) gives exactly what the whole-file
// reader gives, whatever the pieces cut through, and stops at its limit.
#include "documents/container/ByteSource.h"
#include "documents/plain/PlainTextReader.h"
#include "documents/text/WordTextBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace lexomira::documents {
namespace {

// Opens bytes for reading `piece` bytes at a time; counts the openings.
struct PieceSource {
    QByteArray bytes;
    std::size_t piece;
    int openings = 0;

    PieceReader open()
    {
        ++openings;
        // Each reader returned here keeps its own position `at`, starting at zero, so a second
        // opening reads the bytes again from the first one. It captures `this`, so the source must
        // outlive every reader it hands out.
        return [this, at = std::size_t { 0 }](char* buffer, std::size_t capacity) mutable -> std::int64_t {
            // Each call hands back the smallest of the caller's capacity, the piece size and the
            // bytes left, and 0 once all are given. Example: 14 bytes in pieces of 7 with room for
            // 4096 gives 7, 7, then 0.
            const std::size_t n = std::min({ capacity, piece, static_cast<std::size_t>(bytes.size()) - at });
            std::memcpy(buffer, bytes.constData() + at, n);
            at += n;
            return static_cast<std::int64_t>(n);
        };
    }
};

TEST(PlainTextPieces, SameTextAsTheWholeFileWhereverThePiecesCut)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool readTwice; // taken for UTF-8 first
    } cases[] = {
        { "utf8", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 line\r\nnext\rlast\n", false },
        { "declared utf8 with a broken sequence",
            "\xEF\xBB\xBF"
            "a\xE2\x82 b\xC3",
            false },
        { "utf16 little-endian, odd last byte",
            QByteArray("\xFF\xFE"
                       "a\0\r\0\n\0\xAC\x20x",
                11),
            false },
        { "utf16 big-endian", QByteArray("\xFE\xFF\0a\0\n\0b", 8), false },
        { "windows-1252 found late", QByteArray(70000, 'a') + "\x80 \xE9\r\n", true },
        { "windows-1252 cut sequence at the end", "abc \xE2\x82", true },
        { "nulls are no text", QByteArray("a\0b\0\0c", 6), false },
        { "short", "x", false },
        { "empty", "", false },
    };
    for (const auto& c : cases) {
        const MemoryByteSource whole(c.bytes.constData(), static_cast<std::size_t>(c.bytes.size()));
        // The whole-file reader gives the reference text that every piece size must match exactly.
        const DocumentText expected = readPlainTextDocument(whole);
        ASSERT_TRUE(expected.ok());
        // Pieces of 1, 2 and 7 bytes cut through byte-order marks, CRLF pairs and multi-byte
        // sequences at many places; 1 << 20 holds every case in one piece.
        for (const std::size_t piece :
            { std::size_t { 1 }, std::size_t { 2 }, std::size_t { 7 }, std::size_t { 1 } << 20 }) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            PieceSource source { c.bytes, piece };
            const PlainTextPieces read
                = readPlainTextPieces([&] { return source.open(); }, kMaxWordTextLength);
            ASSERT_TRUE(read.text.ok()) << read.text.reason().toStdString();
            EXPECT_FALSE(read.overLimit);
            EXPECT_TRUE(read.text.text == expected.text);
            // A case first taken for UTF-8 that proves not to be, such as the one with its first
            // non-ASCII byte after 70000 letters, is read again from the start, so its source is
            // opened twice; every other case is opened once.
            EXPECT_EQ(source.openings, c.readTwice ? 2 : 1);
        }
    }
}

TEST(PlainTextPieces, AlongerTextIsRefusedAtTheLimitAndAFailedReadNamed)
{
    // "one\ntwo\nthree\n" is 14 bytes, so 1000 copies are 14000 bytes, far past the limit of 100
    // characters given below.
    PieceSource source { QByteArray("one\ntwo\nthree\n").repeated(1000), 4096 };
    const PlainTextPieces read = readPlainTextPieces([&] { return source.open(); }, 100);
    EXPECT_TRUE(read.overLimit);
    EXPECT_FALSE(read.text.ok());

    // A default PieceReader stands for a file that cannot be read: this must give Unreadable, not
    // an over-limit result.
    const PlainTextPieces failed = readPlainTextPieces([] { return PieceReader(); }, 100);
    EXPECT_FALSE(failed.overLimit);
    EXPECT_EQ(failed.text.failure, ReadFailure::Unreadable);
}

} // namespace
} // namespace lexomira::documents
