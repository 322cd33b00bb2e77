// Paths and scratch folders shared by the tests.
#pragma once

#include <QByteArray>
#include <QString>

namespace lexomira::test {

// tests/data/<name>
QString dataPath(const QString& name);
// The build folder (where lexomira-count and Samples/ live).
QString binaryDir();
// The real-document corpus beside the project, or an empty string when it is absent.
QString sharedCorpusDir();

// Writes bytes to a file, creating parent folders; returns false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);

}  // namespace lexomira::test
