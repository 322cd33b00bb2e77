// The outside converter: reached only for formats no built-in reader knows, started without a
// shell on an absolute path with a private profile, and held to its time limit.
#include "../../support/TestFiles.h"
#include "ForeignFiles.h"
#include "PackageBuilder.h"

#include "documents/DefaultDocumentReader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

using namespace std::chrono_literals;

namespace lexomira {
namespace {

// A stand-in for LibreOffice's command line: logs its arguments, then runs `body` with OUT (the
// --outdir value) and IN (the last argument) set.
QString writeFakeConverter(const QTemporaryDir& dir, const QString& body)
{
    const QString path = dir.filePath(QStringLiteral("fake-soffice"));
    // The reader runs this script directly, so it gets an absolute path inside the temporary
    // directory.
    const QString log = dir.filePath(QStringLiteral("arguments.log"));
    // The script's name must match the one loggedArguments opens. Each argument is appended on its
    // own line, so an argument holding a newline would be logged as two entries.
    const QString script
        = QStringLiteral("#!/bin/sh\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                         "OUT=; IN=; prev=\n"
                         "for a in \"$@\"; do [ \"$prev\" = --outdir ] && OUT=$a; prev=$a; IN=$a; done\n")
              .arg(log)
        + body + QLatin1Char('\n');
    // If the script cannot be written, an empty path is returned, and the caller's later checks
    // fail instead.
    if (!test::writeFile(path, script.toUtf8()))
        return {};
    // Only the owner may read, write and run it. The execute bit is what lets the "#!/bin/sh" line
    // start the script without a shell command line.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// When the converter never ran there is no log, so the list is empty; the check at the end of
// KnownFormatsNeverReachIt relies on this. SkipEmptyParts drops the piece after the final newline.
QStringList loggedArguments(const QTemporaryDir& dir)
{
    QFile log(dir.filePath(QStringLiteral("arguments.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A format only an outside converter may read: a WordPerfect header its import library does not
// take (its text would start past the end).
const QByteArray kUnknownBytes("\xFFWPC\x10\0\0\0\x01\x0A\x02\x01", 12);

// The fake writes a UTF-8 byte order mark and mixed line ends into its output directory, and the
// reader turns that file into the document's text.
TEST(ExternalConverter, ConvertsUnknownFormatsThroughAPrivateProfile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = writeFakeConverter(dir,
        QStringLiteral("printf '\\357\\273\\277First line\\r\\nSecond; line\\n' > \"$OUT/converted.txt\""));
    // A name that looks like an option, and one with a shell metacharacter.
    const QString path = dir.filePath(QStringLiteral("-rf $(touch pwned).doc"));
    ASSERT_TRUE(test::writeFile(path, kUnknownBytes));

    const DocumentText result = makeDocumentReaderWithConverter(program, 10s)->read(path);
    ASSERT_TRUE(result.ok()) << result.reason().toStdString();
    // The mark is dropped, and "\r\n" and "\n" each become one CR: "First line\r\n" gives "First
    // line\r", and "Second; line\n" gives "Second; line\r".
    EXPECT_EQ(result.text, QStringLiteral("First line\rSecond; line\r"));

    const QStringList arguments = loggedArguments(dir);
    ASSERT_FALSE(arguments.isEmpty());
    // The whole name, including its leading "-rf" and its "$(...)", must arrive as the one last
    // argument.
    EXPECT_EQ(arguments.last(), path); // absolute, passed as one argument
    EXPECT_TRUE(arguments.contains(QStringLiteral("--headless")));
    const auto profile = std::find_if(arguments.begin(), arguments.end(),
        [](const QString& a) { return a.startsWith(QLatin1String("-env:UserInstallation=file:///")); });
    ASSERT_NE(profile, arguments.end());
    // The profile passed must not be the user's own configuration under the home directory.
    EXPECT_FALSE(profile->contains(QDir::homePath() + QLatin1String("/.config")));
    // The command substitution in the file name must not have run in this directory.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
}

// Every file below is either read or refused by the built-in readers. The final check proves the
// converter was never started, even though it would succeed.
TEST(ExternalConverter, KnownFormatsNeverReachIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = writeFakeConverter(dir, QStringLiteral("echo converted > \"$OUT/x.txt\""));
    const auto reader = makeDocumentReaderWithConverter(program, 10s);

    // The name ends in ".bin", so the format is found from the content, not the extension.
    const QString docx = dir.filePath(QStringLiteral("a.bin"));
    ASSERT_TRUE(
        test::writeFile(docx, test::makeDocx(QStringLiteral("<w:p><w:r><w:t>built in</w:t></w:r></w:p>"))));
    EXPECT_EQ(reader->read(docx).text, QStringLiteral("built in\r"));

    // Nor a WordPerfect file its import library reads.
    const QString wordPerfect = dir.filePath(QStringLiteral("w.doc"));
    ASSERT_TRUE(test::writeFile(wordPerfect, test::makeWordPerfect5("read in the process\x0A")));
    EXPECT_EQ(reader->read(wordPerfect).text, QStringLiteral("read in the process\r"));

    const QString pdf = dir.filePath(QStringLiteral("b.doc"));
    ASSERT_TRUE(test::writeFile(pdf, "%PDF-1.7\n"));
    EXPECT_EQ(reader->read(pdf).detail, QStringLiteral("PDF document, not a Word document"));

    const QString missing = dir.filePath(QStringLiteral("missing.doc"));
    EXPECT_EQ(reader->read(missing).failure, ReadFailure::NotFound);

    // Nor do formats it is not known to read: they are refused at once, named where a signature tells.
    const QString binary = dir.filePath(QStringLiteral("c.doc"));
    ASSERT_TRUE(test::writeFile(binary, QByteArray("\x01\x02\x03\x04\x00\x00\xFE\xED", 8)));
    EXPECT_EQ(reader->read(binary).detail,
        QStringLiteral("unrecognised content (starts with 01 02 03 04 00 00 fe ed)"));
    const QString png = dir.filePath(QStringLiteral("d.docx"));
    ASSERT_TRUE(test::writeFile(png, QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)));
    EXPECT_EQ(reader->read(png).detail, QStringLiteral("PNG image, not a Word document"));
    const QString text = dir.filePath(QStringLiteral("e.doc"));
    ASSERT_TRUE(test::writeFile(text, "one\x0Btwo\x07"));
    // Plain text keeps its 0x0B and 0x07 as they are and gains a closing CR.
    EXPECT_EQ(reader->read(text).text, QStringLiteral("one\x0Btwo\x07\r"));

    // 2 GiB of zeros (a sparse file: no disk used).
    const QString zeros = dir.filePath(QStringLiteral("zeros.docx"));
    {
        QFile file(zeros);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The size is 2 << 30 = 2147483648 bytes.
        ASSERT_TRUE(file.resize(qint64 { 2 } << 30));
    }
    // reason() is "unsupported format: " followed by the detail, which shows the first eight bytes
    // in hex.
    EXPECT_EQ(reader->read(zeros).reason(),
        QStringLiteral("unsupported format: unrecognised content (starts with 00 00 00 00 00 00 00 00)"));

    EXPECT_TRUE(loggedArguments(dir).isEmpty());
}

// name becomes the test's name, body runs after the argument parsing, and detailEnd must end the
// failure's detail.
struct ConverterFailureCase {
    const char* name;
    const char* body;
    const char* detailEnd;
};

class ConverterFailure : public ::testing::TestWithParam<ConverterFailureCase> { };

TEST_P(ConverterFailure, LeavesAClearError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = writeFakeConverter(dir, QString::fromUtf8(GetParam().body));
    const QString path = dir.filePath(QStringLiteral("odd.doc"));
    ASSERT_TRUE(test::writeFile(path, kUnknownBytes));

    // The Hangs case sleeps 30 s, so this 1500 ms limit ends it; the detail reports the limit as
    // "1.5 s".
    const DocumentText result = makeDocumentReaderWithConverter(program, 1500ms)->read(path);
    EXPECT_EQ(result.failure, ReadFailure::UnsupportedFormat);
    // Every failure shares this opening, and the specific cause follows it.
    EXPECT_TRUE(result.detail.startsWith(QLatin1String("no built-in reader knows this format")))
        << result.detail.toStdString();
    EXPECT_TRUE(result.detail.endsWith(QString::fromUtf8(GetParam().detailEnd)))
        << result.detail.toStdString();
}

// Exiting with status 0 without creating any file still counts as a failure: "it wrote no text".
const ConverterFailureCase kFailureCases[] = {
    { "Fails", "exit 3", "it ended with status 3" },
    { "WritesNothing", "exit 0", "it wrote no text" },
    { "Hangs", "exec sleep 30", "it took longer than 1.5 s" },
};

INSTANTIATE_TEST_SUITE_P(Converter, ConverterFailure, ::testing::ValuesIn(kFailureCases),
    [](const auto& info) { return std::string(info.param.name); });

// The shell starts sleep in the background, records its pid and waits. The limit must end that
// grandchild too, not only the shell.
TEST(ExternalConverter, ATimeOutEndsWhatTheConverterStarted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("child.pid"));
    const QString program
        = writeFakeConverter(dir, QStringLiteral("sleep 30 & echo $! > '%1'; wait").arg(pidFile));
    const QString path = dir.filePath(QStringLiteral("odd.doc"));
    ASSERT_TRUE(test::writeFile(path, kUnknownBytes));

    EXPECT_FALSE(makeDocumentReaderWithConverter(program, 1s)->read(path).ok());
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // trimmed() drops echo's newline. toInt() gives 0 for unreadable content, which the next check
    // rejects.
    const pid_t child = file.readAll().trimmed().toInt();
    ASSERT_GT(child, 0);
    // Killed at once; give the kernel a moment to reap it.
    bool gone = false;
    // Signal 0 sends nothing, it only tests whether the process exists. The loop waits at most 100
    // × 20 ms = 2 s.
    for (int i = 0; i < 100 && !gone; ++i) {
        gone = ::kill(child, 0) != 0;
        if (!gone)
            ::usleep(20000);
    }
    EXPECT_TRUE(gone);
}

// A converter path that does not exist is reported as an unsupported format whose detail says it
// did not start.
TEST(ExternalConverter, MissingProgramIsAnError)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("odd.doc"));
    ASSERT_TRUE(test::writeFile(path, kUnknownBytes));
    const DocumentText result
        = makeDocumentReaderWithConverter(dir.filePath(QStringLiteral("no-such-program")), 2s)->read(path);
    EXPECT_EQ(result.failure, ReadFailure::UnsupportedFormat);
    EXPECT_TRUE(result.detail.contains(QLatin1String("it did not start"))) << result.detail.toStdString();
}

} // namespace
} // namespace lexomira
