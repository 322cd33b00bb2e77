// Paths and scratch folders shared by the tests.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <string>

namespace lexomira::test {

// tests/data/<name>
QString dataPath(const QString& name);
// The build folder (where lexomira-count and Samples/ live).
QString binaryDir();
// The real-document corpus beside the project, or an empty string when it is absent.
QString sharedCorpusDir();

// Writes bytes to a file, creating parent folders; returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

// The whole content of a file; empty when it cannot be read.
std::string readFile(const QString& path);

// Everything written to a temporary stream (std::tmpfile), which is then closed.
std::string readAndClose(std::FILE* stream);

} // namespace lexomira::test
