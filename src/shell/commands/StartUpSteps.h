// The start-up sequence, run once before the window shows: skin, hand pointer, the occasional home-page
// visit, the sample list, caption, icon and short title, list columns, the restored phrase lengths, and
// last the reader check that ends the program before the window shows when documents cannot be read.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace lexomira {

class DocumentReader;
class PhraseLengthChoice;
class Prompter;
class SettingsStore;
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

// What the start-up sequence needs beside the window's steps.
struct StartUpServices {
    const DocumentReader* reader = nullptr;
    Prompter* prompter = nullptr;
    SettingsStore* settings = nullptr;
    UrlOpener* urlOpener = nullptr; // none: no home-page visit
    RandomSource random; // empty: the system's generator
    QString programFolder;
};

// The steps only the window can take, each run as one numbered statement of the sequence.
struct StartUpWindow {
    std::function<void()> applySkin;
    std::function<void(const QString& path)> loadHandPointer; // only when the file is there
    std::function<void(const QString& title)> setCaption;
    std::function<void()> setIcon;
    std::function<void(const QString& shortTitle)> setShortTitle;
    std::function<void()> setDocumentColumns;
    std::function<void()> setResultColumns;
};

// Runs the sequence under the error report of "Form_Load": a failing step is reported on its line and
// the next one runs. False when no reader can be used: the program must end without showing the window.
bool runStartUp(const StartUpServices& services, PhraseLengthChoice& lengths, const StartUpWindow& window);

} // namespace lexomira
