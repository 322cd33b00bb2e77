/*
 * Resolves test paths from folders fixed at build time and moves bytes between files and tests.
 * Writes create any missing parent folders and report short writes as failure; reads give an empty
 * string instead of an error.
 */
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lexomira::test {

QString dataPath(const QString& name)
{
    return QStringLiteral(LEXOMIRA_TEST_DATA "/") + name;
}

QString binaryDir()
{
    return QStringLiteral(LEXOMIRA_BINARY_DIR);
}

QString sharedCorpusDir()
{
    const QString dir = QStringLiteral(LEXOMIRA_SHARED_CORPUS);
    // Gives the corpus folder only when its real subfolder exists, so a test can skip on an empty
    // result.
    return QFileInfo(dir + QStringLiteral("/real")).isDir() ? dir : QString();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

std::string readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

std::string readAndClose(std::FILE* stream)
{
    std::string text;
    // Rewinds first, since writing through the stream leaves its position at the end and the read
    // would otherwise find nothing.
    std::rewind(stream);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        text.append(buffer, n);
    std::fclose(stream);
    return text;
}

} // namespace lexomira::test
