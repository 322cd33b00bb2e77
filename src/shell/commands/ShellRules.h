// Small rules the commands share: the product title and the short title of message boxes, and the path
// test of optional files beside the program.
#pragma once

#include <QString>

namespace lexomira {

inline constexpr char kProductTitle[] = "Lexomira";

// The title cut word by word from the end (at least one word) until it is at most 40 characters long.
// A title without a blank has nothing to cut and stays whole.
QString shortTitleOf(const QString& title);

// True when the last-modified time of path can be read: an existing file or folder.
bool pathExists(const QString& path);

} // namespace lexomira
