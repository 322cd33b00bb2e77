// Small rules of the main window: the short title of message boxes, the path test of optional files, and
// the custom pointer image beside the program.
#pragma once

#include <QCursor>
#include <QString>

#include <optional>

namespace lexomira {

inline constexpr char kProductTitle[] = "Lexomira";

// The title cut word by word from the end (at least one word) until it is at most 40 characters long.
// A title without a blank has nothing to cut and stays whole.
QString SetShortTitle(const QString& title);

// True when the last-modified time of path can be read: an existing file or folder.
bool pathExists(const QString& path);

// A pointer image from a Windows cursor (.cur) or icon file, with its hot spot; nothing when the file
// cannot be read as one.
std::optional<QCursor> loadCursorFile(const QString& path);

} // namespace lexomira
