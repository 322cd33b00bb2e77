/*
 * Runs the start-up sequence as numbered steps of one error-reporting procedure, mixing window
 * callbacks with settings work. The sample list is recorded only when the settings hold none. The
 * short title computed in one step becomes the caption of the reader message at the end. The
 * reader check runs outside the procedure, so its result alone decides whether the program goes
 * on.
 */
#include "shell/commands/StartUpSteps.h"

#include "documents/DocumentReader.h"
#include "shell/commands/ErrorReport.h"
#include "shell/commands/PhraseLengthChoice.h"
#include "shell/commands/Prompter.h"
#include "shell/commands/SampleFiles.h"
#include "shell/commands/SettingsStore.h"
#include "shell/commands/ShellRules.h"
#include "shell/commands/UrlOpener.h"

#include <QRandomGenerator>

namespace lexomira {

RandomSource systemRandomSource()
{
    // bounded(n) gives 0 to n - 1 and needs n above 0.
    return [](int n) { return int(QRandomGenerator::global()->bounded(n)); };
}

bool hasSkinFile(const QString& programFolder)
{
    return pathExists(programFolder + QStringLiteral("/x/o.cjs"));
}

QUrl homePageUrl(const QString& programFolder)
{
    const QString readme = programFolder + QStringLiteral("/README.md");
    return pathExists(readme) ? QUrl::fromLocalFile(readme) : QUrl();
}

bool openHomePageOnceInAHundred(UrlOpener& opener, const RandomSource& random, const QString& programFolder)
{
    // r runs from 1 to 100, and only the single value 7 visits the home page: one start in a
    // hundred with an even source.
    const int r = random(100) + 1;
    if (r != 7)
        return false;
    const QUrl address = homePageUrl(programFolder);
    // A missing README leaves the opener untouched and returns false.
    if (address.isEmpty())
        return false;
    opener.openUrl(address);
    return true;
}

QString readerUnavailableText()
{
    return QStringLiteral(
        "Error 842001. A normal instance of Word could not be created.\r\n\r\n"
        "1. Please make sure Word is installed on this computer.\r\n\r\n"
        "2. Please open Word normally and make sure a blank document opens immediately without any "
        "interrupting window (such as an Word file recovery window).\r\n\r\n"
        "3. Please make sure that when you double-click on a DOC or DOCX file that Word opens normally "
        "without any interrupting messages.\r\n\r\n"
        "4. All versions of Word are supported by this software except for the rare Word Starter and "
        "Student editions.");
}

bool checkReaderAvailable(const DocumentReader& reader, Prompter& prompter, const QString& shortTitle)
{
    bool available = false;
    try {
        available = reader.isAvailable();
    } catch (...) {
        // The check turns every failure into "not available".
    }
    if (!available)
        prompter.showMessage(shortTitle, readerUnavailableText());
    return available;
}

bool runStartUp(const StartUpServices& services, PhraseLengthChoice& lengths, const StartUpWindow& window)
{
    ReportingProcedure procedure(*services.prompter, formLocation("Form_Load"));
    const QString& folder = services.programFolder;
    procedure.step(100, [&] { window.applySkin(); });
    const QString handPath = folder + QStringLiteral("/HAND-M.CUR");
    // When the cursor file is absent, the hand-pointer step is left out entirely rather than
    // failed.
    if (pathExists(handPath))
        procedure.step(104, [&] { window.loadHandPointer(handPath); });
    procedure.step(106, [&] {
        if (services.urlOpener)
            openHomePageOnceInAHundred(
                *services.urlOpener, services.random ? services.random : systemRandomSource(), folder);
    });
    QString snapshot;
    procedure.step(108, [&] { snapshot = services.settings->read(QLatin1String(kSnapshotKey)); });
    // This is also true after step 108 failed, since snapshot keeps its empty start, and then the
    // list is recorded afresh.
    if (snapshot.isEmpty())
        procedure.step(112, [&] { recordSampleFiles(*services.settings, folder); });
    const QString title = QString::fromLatin1(kProductTitle);
    procedure.step(114, [&] { window.setCaption(title); });
    procedure.step(116, [&] { window.setIcon(); });
    // May stay empty when step 118 fails, and the reader message then has an empty caption.
    QString shortTitle;
    procedure.step(118, [&] {
        shortTitle = shortTitleOf(title);
        window.setShortTitle(shortTitle);
    });
    procedure.step(120, [&] { window.setDocumentColumns(); });
    procedure.step(122, [&] { window.setResultColumns(); });
    lengths.restore(procedure);
    // Runs after lengths.restore and outside the procedure, so a failing check is not reported as
    // a step; its result is returned.
    return checkReaderAvailable(*services.reader, *services.prompter, shortTitle);
}

} // namespace lexomira
