/*
 * Converts a document that no built-in reader opens into plain text by running LibreOffice as a
 * separate process, then splits the output into paragraphs. convert holds a mutex for the whole
 * call, so one converter runs one conversion at a time. It builds a throw-away folder holding a
 * fresh profile and an output folder, starts the program with an argument list, and waits under
 * the time limit. On time-out it kills the program's whole process group. Every failure, from
 * folder creation to missing or oversized output, becomes an UnsupportedFormat result carrying the
 * reason.
 */
#include "documents/foreign/ExternalConverter.h"
#include "documents/text/WordTextBuilder.h"
#include "text/Utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <unistd.h>

namespace lexomira::documents {

namespace {

// Every way the converter can fail is reported as the same kind, UnsupportedFormat; only the
// appended reason tells the cases apart.
DocumentText conversionFailed(const QString& why)
{
    return DocumentText::error(ReadFailure::UnsupportedFormat,
        QStringLiteral("no built-in reader knows this format, and LibreOffice could not convert it: ") + why);
}

// LibreOffice's text export: lines separated by LF (or CR LF); each becomes a paragraph.
QString paragraphsFromLines(const QByteArray& bytes)
{
    // Decodes UTF-8 and skips a leading byte order mark, so it does not become the first character
    // of the first paragraph.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = p + bytes.size();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        p += 3;
    WordTextBuilder text;
    text.reserve(static_cast<std::size_t>(bytes.size()));
    while (p < end) {
        const char32_t c = utf8::next(p, end);
        if (c == U'\r' && p < end && *p == '\n')
            continue; // CR LF: the LF ends the paragraph
        // Each LF becomes a paragraph mark. A CR with no LF after it is kept as an ordinary
        // character.
        text.appendCharacter(c == U'\n' ? kParagraphMark : c);
    }
    return text.finish();
}

} // namespace

ExternalConverter::ExternalConverter(QString program, std::chrono::milliseconds timeLimit)
    : m_program(std::move(program))
    , m_timeLimit(timeLimit)
{
}

// Tries "soffice" before "libreoffice" on the search path. An empty string means neither was
// found.
QString ExternalConverter::findLibreOffice()
{
    for (const char* name : { "soffice", "libreoffice" }) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

DocumentText ExternalConverter::convert(const QString& path) const
{
    // The lock is held through the waits as well, so a second caller on the same converter blocks
    // for as long as the first conversion takes.
    const std::lock_guard lock(m_oneAtATime);
    // QTemporaryDir deletes the folder and everything in it when `work` goes out of scope, on
    // every return path below.
    QTemporaryDir work;
    if (!work.isValid())
        return conversionFailed(QStringLiteral("no temporary folder (%1)").arg(work.errorString()));
    const QString profile = work.filePath(QStringLiteral("profile"));
    const QString output = work.filePath(QStringLiteral("out"));
    if (!QDir().mkpath(profile) || !QDir().mkpath(output))
        return conversionFailed(QStringLiteral("cannot create its working folders"));

    // An absolute path, so that no file name can be taken for an option.
    const QString input = QFileInfo(path).absoluteFilePath();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME points into the temporary folder, so anything the program writes under the home folder
    // is thrown away with it.
    environment.insert(QStringLiteral("HOME"), work.path());
    process.setProcessEnvironment(environment);
    // Both output channels go to the null device and nothing is ever read from the process, so its
    // messages cannot fill a pipe and stall it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setWorkingDirectory(work.path());
    // Its own process group, so that a time-out ends the helpers LibreOffice starts as well.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(m_program,
        {
            QStringLiteral("--headless"),
            QStringLiteral("--invisible"),
            QStringLiteral("--nologo"),
            QStringLiteral("--norestore"),
            QStringLiteral("--nolockcheck"),
            QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
            QStringLiteral("--convert-to"),
            QStringLiteral("txt:Text (encoded):UTF8"),
            QStringLiteral("--outdir"),
            output,
            input,
        });
    // The limit applies separately to starting and to finishing, so the total wait can reach twice
    // the limit.
    if (!process.waitForStarted(static_cast<int>(m_timeLimit.count())))
        return conversionFailed(QStringLiteral("it did not start (%1)").arg(process.errorString()));
    if (!process.waitForFinished(static_cast<int>(m_timeLimit.count()))) {
        // A negative pid signals the whole process group created by setpgid in the child, which
        // includes LibreOffice's helpers. process.kill then ends the direct child, and the short
        // wait collects it before QProcess is destroyed.
        if (const qint64 pid = process.processId(); pid > 0)
            ::kill(-static_cast<pid_t>(pid), SIGKILL);
        process.kill();
        process.waitForFinished(5000);
        // Example: a limit of 60000 ms is reported as "60 s".
        return conversionFailed(QStringLiteral("it took longer than %1 s").arg(m_timeLimit.count() / 1000.0));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return conversionFailed(QStringLiteral("it ended with status %1").arg(process.exitCode()));

    // Exactly one .txt file is expected for the one input; zero files, or several, count as no
    // text.
    const QFileInfoList written = QDir(output).entryInfoList({ QStringLiteral("*.txt") }, QDir::Files);
    if (written.size() != 1)
        return conversionFailed(QStringLiteral("it wrote no text"));
    // The size is checked before opening the file, and read(kMaxTextBytes) caps the read as well.
    // 256 << 20 bytes is reported as 256 MiB.
    if (written.first().size() > kMaxTextBytes)
        return conversionFailed(QStringLiteral("its text is larger than %1 MiB").arg(kMaxTextBytes >> 20));
    QFile text(written.first().filePath());
    if (!text.open(QIODevice::ReadOnly))
        return conversionFailed(QStringLiteral("its text cannot be read (%1)").arg(text.errorString()));
    return DocumentText::success(paragraphsFromLines(text.read(kMaxTextBytes)));
}

} // namespace lexomira::documents
