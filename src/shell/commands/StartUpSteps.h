// The start-up steps that need no window: the skin file test, the occasional home-page visit and the
// reader check that ends the program before the window shows when documents cannot be read.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace lexomira {

class DocumentReader;
class Prompter;
class UrlOpener;

// A whole number from 0 to n - 1; injected so tests decide the one-in-a-hundred home-page visit.
using RandomSource = std::function<int(int n)>;
RandomSource systemRandomSource();

// True when the skin file "x/o.cjs" lies beside the program. Its content is not read.
bool hasSkinFile(const QString& programFolder);

// The program's home page: its README beside the program, the one place that names it. Empty when
// the file is missing.
QUrl homePageUrl(const QString& programFolder);

// One start in a hundred (r = random(100) + 1 equals 7) hands the home page to the desktop's URL
// opener. True when it was handed over.
bool openHomePageOnceInAHundred(UrlOpener& opener, const RandomSource& random, const QString& programFolder);

// The message shown when no document reader can be used, lines separated by one blank line.
QString readerUnavailableText();

// Says nothing and returns true when the reader is available; otherwise shows the message (caption: the
// short title) and returns false, and the program must end without showing its window.
bool checkReaderAvailable(const DocumentReader& reader, Prompter& prompter, const QString& shortTitle);

} // namespace lexomira
