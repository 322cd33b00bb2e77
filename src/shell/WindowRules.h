// The custom pointer image beside the program, read from a Windows cursor or icon file.
#pragma once

#include <QCursor>
#include <QString>

#include <optional>

namespace lexomira {

// A pointer image from a Windows cursor (.cur) or icon file, with its hot spot; nothing when the file
// cannot be read as one.
std::optional<QCursor> loadCursorFile(const QString& path);

} // namespace lexomira
