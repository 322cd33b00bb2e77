// The default reader: chosen by content, never by name; files that are missing, unreadable or of
// a format no reader knows give a failure that names what was found.
#include "../support/TestFiles.h"
#include "PackageBuilder.h"

#include "documents/DefaultDocumentReader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lexomira {
namespace {

// `times` rounds of the bytes 0 to 255.
QByteArray everyByteValue(int times)
{
    QByteArray bytes;
    for (int i = 0; i < 256 * times; ++i)
        bytes.append(static_cast<char>(i % 256));
    return bytes;
}

struct DetectionCase {
    const char* name;
    QByteArray bytes;
    ReadFailure failure;
    const char* detail;
};

class Detection : public ::testing::TestWithParam<DetectionCase> { };

TEST_P(Detection, NamesWhatWasFound)
{
    const DetectionCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Every file is named .docx: the name must not matter.
    const QString path = dir.filePath(QStringLiteral("document.docx"));
    ASSERT_TRUE(test::writeFile(path, c.bytes));
    const DocumentText result = makeBuiltInDocumentReader()->read(path);
    EXPECT_EQ(static_cast<int>(result.failure), static_cast<int>(c.failure)) << result.reason().toStdString();
    EXPECT_EQ(result.detail.toStdString(), c.detail);
}

const DetectionCase kDetectionCases[] = {
    // Word opens an empty file as a blank document.
    { "Empty", {}, ReadFailure::None, "" },
    { "Rtf", "{\\rtf1\\ansi{\\pict\\bin99 x}}", ReadFailure::Damaged,
        "\\bin99 at offset 17 runs past the end of the file (27 bytes)" },
    { "Pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", ReadFailure::UnsupportedFormat,
        "PDF document, not a Word document" },
    // Formats that read give no failure, whatever the name.
    { "PlainText", "Just some words.\r\nMore words.\n", ReadFailure::None, "" },
    { "Utf16Text", QByteArray("\xFF\xFEH\0i\0", 6), ReadFailure::None, "" },
    { "Html", "\xEF\xBB\xBF<!DOCTYPE html><html><body>x</body></html>", ReadFailure::None, "" },
    { "Word2003Xml",
        "<?xml version=\"1.0\"?><?mso-application progid=\"Word.Document\"?>"
        "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\"/>",
        ReadFailure::None, "" },
    { "FlatOpenDocument",
        "<office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"><office:body><office:text/>"
        "</office:body></office:document>",
        ReadFailure::None, "" },
    { "OtherXml", "<?xml version=\"1.0\"?><root/>", ReadFailure::UnsupportedFormat,
        "XML document, not a Word document" },
    { "WordPerfect", QByteArray("\xFFWPC\x10\0\0\0", 8), ReadFailure::UnsupportedFormat,
        "WordPerfect document, not a Word document" },
    { "Binary", QByteArray("\x01\x02\x03\x04\x00\x00\xFE\xED", 8), ReadFailure::UnsupportedFormat,
        "unrecognised content (starts with 01 02 03 04 00 00 fe ed)" },
    { "Zeros", QByteArray(8192, '\0'), ReadFailure::UnsupportedFormat,
        "unrecognised content (starts with 00 00 00 00 00 00 00 00)" },
    { "EveryByteValue", everyByteValue(10), ReadFailure::UnsupportedFormat,
        "unrecognised content (starts with 00 01 02 03 04 05 06 07)" },
    // Signatures name what a file is, text or not.
    { "Png", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), ReadFailure::UnsupportedFormat,
        "PNG image, not a Word document" },
    { "Jpeg", QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), ReadFailure::UnsupportedFormat,
        "JPEG image, not a Word document" },
    { "Gzip", QByteArray("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10), ReadFailure::UnsupportedFormat,
        "gzip archive, not a Word document" },
    { "Tar",
        QByteArray(257, 'a')
            + QByteArray("ustar\0"
                         "00",
                8)
            + QByteArray(247, '\0'),
        ReadFailure::UnsupportedFormat, "tar archive, not a Word document" },
    { "Elf",
        QByteArray("\x7F"
                   "ELF\x02\x01\x01\0",
            8),
        ReadFailure::UnsupportedFormat, "program (ELF executable), not a Word document" },
    { "WordForMacintosh", QByteArray("\xFE\x37\x00\x23\0\0\0\0", 8), ReadFailure::UnsupportedFormat,
        "Word for Macintosh 5 document, not a Word document" },
    // Valid UTF-8, or a byte order mark, makes text whatever controls it holds.
    { "Utf8WithControls",
        "one\x0Btwo \x07"
        "bell \x1B escape \xC3\xA9\r\n",
        ReadFailure::None, "" },
    { "Utf8MarkWithControls", "\xEF\xBB\xBFone\x0Btwo\x07", ReadFailure::None, "" },
    { "Utf8CutByTheHead", QByteArray(4095, 'a') + "\xC3\xA9\x0B" + QByteArray(100, 'b'), ReadFailure::None,
        "" },
    // 8-bit text with a control is not told from binary data.
    { "EightBitWithControl", "caf\xE9\x07 noir", ReadFailure::UnsupportedFormat,
        "unrecognised content (starts with 63 61 66 e9 07 20 6e 6f)" },
    { "Ole2Doc", test::makeCompoundFile({ QStringLiteral("WordDocument") }), ReadFailure::Damaged,
        "WordDocument stream: FIB truncated (0 bytes)" },
    { "Ole2Other", test::makeCompoundFile({ QStringLiteral("Contents") }), ReadFailure::UnsupportedFormat,
        "OLE2 compound file without a Word document stream" },
    { "EncryptedOoxml",
        test::makeCompoundFile({ QStringLiteral("EncryptionInfo"), QStringLiteral("EncryptedPackage") }),
        ReadFailure::PasswordProtected,
        "encrypted OOXML package (OLE2 compound file with EncryptedPackage)" },
    { "EmptyZip", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'), ReadFailure::UnsupportedFormat,
        "zip archive without a Word document part" },
};

INSTANTIATE_TEST_SUITE_P(ByContent, Detection, ::testing::ValuesIn(kDetectionCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultReader, ControlsInTextStayAsTheyAre)
{
    // Read through the default reader: with an office suite installed, neither file may reach it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto reader = makeDefaultDocumentReader();
    const QString text = dir.filePath(QStringLiteral("controls.doc"));
    ASSERT_TRUE(test::writeFile(text,
        "one\x0Btwo three\x07"
        "four\r\nfive\x1B six"));
    const DocumentText result = reader->read(text);
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(result.text,
        QStringLiteral("one\x0Btwo three\x07"
                       "four\rfive\x1B six\r"));

    const QString bytes = dir.filePath(QStringLiteral("bytes.doc"));
    ASSERT_TRUE(test::writeFile(bytes, everyByteValue(10)));
    const DocumentText refused = reader->read(bytes);
    EXPECT_EQ(refused.reason(),
        QStringLiteral("unsupported format: unrecognised content (starts with 00 01 02 03 04 05 06 07)"));

    const QString empty = dir.filePath(QStringLiteral("New document.docx"));
    ASSERT_TRUE(test::writeFile(empty, {}));
    const DocumentText blank = reader->read(empty);
    ASSERT_TRUE(blank.ok()) << blank.reason().toStdString();
    EXPECT_TRUE(blank.text.isEmpty());
}

TEST(DefaultReader, ReadsByContentWhateverTheName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("notes \u00e9.txt"));
    ASSERT_TRUE(
        test::writeFile(path, test::makeDocx(QStringLiteral("<w:p><w:r><w:t>by content</w:t></w:r></w:p>"))));
    const DocumentText result = makeDefaultDocumentReader()->read(path);
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    EXPECT_EQ(result.text, QStringLiteral("by content\r"));
}

TEST(DefaultReader, FilesThatCannotBeRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto reader = makeDefaultDocumentReader();

    EXPECT_EQ(
        reader->read(dir.filePath(QStringLiteral("missing.docx"))).reason(), QStringLiteral("not found"));
    EXPECT_EQ(
        reader->read(dir.filePath(QStringLiteral("missing/inside.docx"))).failure, ReadFailure::NotFound);
    EXPECT_EQ(reader->read(QString()).failure, ReadFailure::NotFound);
    EXPECT_EQ(reader->read(dir.path()).reason(), QStringLiteral("cannot be read: is a folder"));

    // A named pipe must neither block the open nor be read.
    const QString fifo = dir.filePath(QStringLiteral("pipe.docx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(reader->read(fifo).reason(), QStringLiteral("cannot be read: not a regular file"));

    if (::geteuid() != 0) { // root reads anything
        const QString locked = dir.filePath(QStringLiteral("locked.docx"));
        ASSERT_TRUE(test::writeFile(locked, test::makeDocx({})));
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
        EXPECT_EQ(reader->read(locked).reason(), QStringLiteral("cannot be read: Permission denied"));
    }
}

TEST(DefaultReader, SafeFromSeveralThreadsAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<QString> paths;
    std::vector<QString> expected;
    for (int i = 0; i < 8; ++i) {
        QString body;
        for (int p = 0; p <= i * 50; ++p)
            body += QStringLiteral("<w:p><w:r><w:t>file %1 paragraph %2</w:t></w:r></w:p>").arg(i).arg(p);
        paths.push_back(dir.filePath(QStringLiteral("d%1.docx").arg(i)));
        ASSERT_TRUE(test::writeFile(paths.back(), test::makeDocx(body)));
        expected.push_back(makeDefaultDocumentReader()->read(paths.back()).text);
        ASSERT_FALSE(expected.back().isEmpty());
    }
    const auto reader = makeDefaultDocumentReader();
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                const std::size_t i = static_cast<std::size_t>((t + round) % 8);
                if (reader->read(paths[i]).text != expected[i])
                    ++mismatches;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
} // namespace lexomira
