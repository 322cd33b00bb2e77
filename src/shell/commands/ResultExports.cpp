/*
 * Runs the three export commands. Each starts on this thread and uses the prompter and file
 * chooser to ask for files and confirmation. It then takes shared copies of the rows and ticked
 * flags and hands the heavy work to a BackgroundTask. That task's completion, given this object as
 * context, reports failures through ReportingProcedure with fixed line labels, ends the busy
 * pointer and emits exportEnded. The worker counts rows in a shared atomic, and a timer polls that
 * count to show progress.
 */
#include "shell/commands/ResultExports.h"

#include "results/FileOutput.h"
#include "results/Renderings.h"
#include "results/ResultsModel.h"
#include "results/ShownResultsModel.h"
#include "results/Workbook.h"
#include "shell/commands/Clipboard.h"
#include "shell/commands/ErrorReport.h"
#include "shell/commands/FileChooser.h"
#include "shell/commands/Prompter.h"
#include "shell/commands/ShellRules.h"
#include "shell/commands/SpreadsheetLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <new>

namespace lexomira {
namespace {

// The line labels of the file commands' steps, as the error report shows them.
int textFileLabel(SaveFailure::Step step)
{
    // Maps the step at which saving failed to the label shown in the report; the trailing return
    // only covers a value outside the enum.
    switch (step) {
    case SaveFailure::Step::Open:
        return 130; // create the file
    case SaveFailure::Step::Write:
        return 136; // write a row
    case SaveFailure::Step::Commit:
        return 140; // close the file
    }
    return 130;
}

int workbookLabel(WorkbookOutcome::Step step)
{
    switch (step) {
    case WorkbookOutcome::Step::Create:
        return 112; // a new workbook
    case WorkbookOutcome::Step::Cell:
        return 150; // write a cell
    case WorkbookOutcome::Step::Close:
        return 166; // finish the sheet
    }
    return 112;
}

const QString excelMissingForSoftware
    = QStringLiteral("Excel is not installed on this computer. You need to have it installed to use this "
                     "software without error.");
const QString copiedToClipboard = QStringLiteral("Results have been copied to the clipboard.\r\rClick a text "
                                                 "area where you normally type and press Ctrl+V to paste the "
                                                 "clipboard.");
const QString excelMissingForFeature = QStringLiteral(
    "Excel is not installed on this computer. You need to have it installed to use this feature.");
// Rows start unticked, so an export right after a count would take nothing: it says so instead.
const QString tickRowsHint = QStringLiteral("Tick the rows you want with Space (Ctrl+A selects all rows) or "
                                            "with the list's context menu (right-click, Check All Rows).");
const QString nothingCopied
    = QStringLiteral(
          "None of the rows shown is ticked, so nothing was copied; the clipboard is as it was.\r\r")
    + tickRowsHint;
const QString nothingInWorkbook
    = QStringLiteral("None of the rows shown is ticked, so no workbook was made.\r\r") + tickRowsHint;

// A new, hidden file in the folder of target, with the permissions new files get, for what is to replace
// target; its path, or an empty text with the reason in error.
// The file a chosen workbook is written to: a new file beside the target, which replaces it once the
// workbook is whole (a link is followed to the file it names). Nothing, with the reason in error, when
// the target cannot take a workbook.
std::shared_ptr<OutputFile> openWorkbookTarget(const QString& target, QString& error)
{
    // An OutputFile that reports a problem on construction is never opened. The first problem
    // found becomes the error text: one from construction, from opening, or a target that is not a
    // replaceable file.
    auto output = std::make_shared<OutputFile>(target);
    std::optional<QString> problem = output->problem();
    if (!problem)
        problem = output->open();
    if (!problem && !output->replacesFile())
        problem = QStringLiteral("it is not a file a workbook can replace");
    if (problem) {
        error = QStringLiteral("The file \"%1\" cannot be saved: %2").arg(target, *problem);
        return nullptr;
    }
    return output;
}

bool anyChecked(const std::vector<bool>& checked)
{
    // True when at least one flag is set; an empty vector gives false.
    return std::find(checked.begin(), checked.end(), true) != checked.end();
}

} // namespace

ResultExports::ResultExports(
    ExportServices services, ResultsModel& results, ExportWindow window, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_results(results)
    , m_window(std::move(window))
{
    connect(&m_progressTick, &QTimer::timeout, this, &ResultExports::showProgress);
}

ResultExports::~ResultExports()
{
    // Closing the window stops a workbook between two rows. One that was never handed to the user,
    // whole or not, is of no use to anyone.
    m_closing = true;
    // The flag is raised before this wait because the workbook writer reads it through
    // options.cancelled while it runs.
    m_workbookTask.wait();
    // A non-empty path means a workbook task started but its completion never cleared the path, so
    // the file it wrote, partly or wholly, is deleted here.
    if (!m_unopenedWorkbook.isEmpty())
        QFile::remove(m_unopenedWorkbook);
}

void ResultExports::message(const QString& text)
{
    m_services.prompter->showMessage(m_window.shortTitle(), text);
}

void ResultExports::saveResultsAsTextFile()
{
    // Ends at once when the command stops before writing; otherwise the task's completion emits
    // exportEnded.
    if (!startTextFile())
        Q_EMIT exportEnded();
}

std::shared_ptr<PhraseTable> ResultExports::rowsToWrite() const
{
    // A new PhraseTable is built from the view's rows and owned by the shared pointer, which the
    // worker lambda keeps alive after the command returns.
    return std::make_shared<PhraseTable>(m_shown ? m_shown->shownTable() : m_results.table());
}

std::shared_ptr<std::vector<bool>> ResultExports::checkedToWrite() const
{
    return std::make_shared<std::vector<bool>>(
        m_shown ? m_shown->shownCheckedFlags() : m_results.checkedFlags());
}

bool ResultExports::startTextFile()
{
    if (m_textFileTask.isRunning())
        return false;
    ReportingProcedure procedure(*m_services.prompter, formLocation("PushButton6_Click"));
    QString fileName;
    // If the dialog step fails, it is reported and fileName stays empty, so the command ends as if
    // the user had cancelled.
    procedure.step(114, [&] {
        fileName = m_services.fileChooser->saveFileName(
            QStringLiteral("Save"), QStringLiteral("Text Files (*.txt);;All Files (*)"));
    });
    if (fileName.isEmpty())
        return false;
    // Starts as true: a new path needs no question, and a failed question step leaves it true, so
    // the file is still written.
    bool overwrite = true;
    if (pathExists(fileName)) {
        procedure.step(122, [&] {
            overwrite = m_services.prompter->askYesNo(m_window.shortTitle(),
                QStringLiteral("Are you sure you wish to overwrite ") + fileName + QStringLiteral(" ?"));
        });
    }
    if (!overwrite)
        return false;
    m_window.beginBusy();
    auto rows = rowsToWrite();
    // The worker fills this shared optional and the completion reads it afterwards; left empty, it
    // means the file was saved.
    auto failure = std::make_shared<std::optional<SaveFailure>>();
    auto progress = beginProgress(QStringLiteral("Writing the text file"), rows->size());
    m_textFileTask.start(
        [rows, failure, fileName, progress] {
            // Running out of memory is turned into a Write failure and reported at label 136, like
            // any other write error.
            try {
                *failure = saveAtomically(
                    fileName, [&](const Utf8Sink& sink) { writePhraseLines(*rows, sink, progress.get()); });
            } catch (const std::bad_alloc&) {
                *failure = SaveFailure { SaveFailure::Step::Write, QStringLiteral("Out of memory") };
            }
        },
        this,
        [this, failure, fileName] {
            endProgress();
            if (*failure) {
                // A temporary procedure is enough, because report() shows the warning box at once,
                // labelled 130, 136 or 140.
                ReportingProcedure(*m_services.prompter, formLocation("PushButton6_Click"))
                    .report(textFileLabel((*failure)->step),
                        QStringLiteral("The file \"%1\" cannot be saved: %2")
                            .arg(fileName, (*failure)->reason));
            }
            m_window.endBusy(true);
            Q_EMIT exportEnded();
        });
    return true;
}

bool ResultExports::checkSpreadsheetApplication()
{
    // Any exception from the query counts as no spreadsheet application, so the user sees the same
    // message either way.
    bool installed = false;
    try {
        installed = m_services.spreadsheets->hasSpreadsheetApplication();
    } catch (...) {
        installed = false;
    }
    if (!installed)
        message(excelMissingForSoftware);
    return installed;
}

QString ResultExports::createWorkbookFile(const QString& folder, const QDateTime& now, QString& error)
{
    // With n = 1 the name is the stem plus ".xlsx"; with n = 2 it is the stem plus " (2).xlsx",
    // and so on up to " (1000)".
    const QString stem = QDir(folder).filePath(
        QStringLiteral("Lexomira results ") + now.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
    for (int n = 1; n <= 1000; ++n) {
        const QString path
            = stem + (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) + QStringLiteral(".xlsx");
        QFile file(path);
        // NewOnly makes the open fail when the file already exists, so a name is claimed in one
        // step and no existing workbook is overwritten.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // An existing file only moves the search on to the next number; any other failure ends it
        // at once with Qt's error text.
        if (file.exists())
            continue;
        error = QStringLiteral("The file \"%1\" cannot be created: %2").arg(path, file.errorString());
        return {};
    }
    error = QStringLiteral("No free file name for the workbook in \"%1\"").arg(folder);
    return {};
}

void ResultExports::saveResultsAsWorkbook()
{
    if (!startWorkbook())
        Q_EMIT exportEnded();
}

QString ResultExports::chooseWorkbookFile()
{
    QString fileName = m_services.fileChooser->saveFileName(
        QStringLiteral("Save Workbook"), QStringLiteral("Excel Workbook (*.xlsx);;All Files (*)"));
    if (fileName.isEmpty())
        return {};
    // Only a name with no suffix gets ".xlsx": "results" becomes "results.xlsx", while
    // "results.txt" stays as typed. The overwrite question then checks the name with the added
    // suffix.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".xlsx");
    if (pathExists(fileName)
        && !m_services.prompter->askYesNo(m_window.shortTitle(),
            QStringLiteral("Are you sure you wish to overwrite ") + fileName + QStringLiteral(" ?")))
        return {};
    return fileName;
}

bool ResultExports::startWorkbook()
{
    if (m_workbookTask.isRunning())
        return false;
    ReportingProcedure procedure(*m_services.prompter, formLocation("PushButton2_Click"));
    // When no application is found, the check has already shown one message; the step below adds a
    // second message specific to this feature.
    const bool installed = checkSpreadsheetApplication();
    if (!installed)
        procedure.step(172, [&] { message(excelMissingForFeature); });
    if (m_shown)
        m_shown->finishUpdating(); // the rows a filter is still looking for count too
    if ((m_shown ? m_shown->rowCount() : m_results.rowCount()) == 0)
        return false;
    auto checked = checkedToWrite();
    if (!anyChecked(*checked)) {
        message(nothingInWorkbook);
        return false;
    }
    // Without an application to open it, the workbook can still be saved where the user chooses.
    QString target;
    // Cancelling, declining to overwrite or a failed step 174 all leave target empty, and the
    // command ends here.
    if (!installed) {
        procedure.step(174, [&] { target = chooseWorkbookFile(); });
        if (target.isEmpty())
            return false;
    }
    m_window.beginBusy();
    QString error;
    // A chosen file is replaced only by a finished workbook, written beside it first.
    std::shared_ptr<OutputFile> output;
    QString path;
    // With an application, the workbook goes to a fresh file in the temporary folder and is opened
    // from there. Otherwise it is written to the OutputFile's temporary path beside the chosen
    // target.
    if (target.isEmpty()) {
        path = createWorkbookFile(m_services.temporaryFolder, QDateTime::currentDateTime(), error);
    } else if ((output = openWorkbookTarget(target, error))) {
        path = QFile::decodeName(output->temporaryPath());
    }
    // Either route failing leaves path empty and error set. The busy pointer is ended here because
    // no completion will run to end it.
    if (path.isEmpty()) {
        procedure.report(112, error);
        m_window.endBusy(false);
        return false;
    }
    m_unopenedWorkbook = path;
    auto rows = rowsToWrite();
    auto outcome = std::make_shared<WorkbookOutcome>();
    const bool withRange = m_results.showsRange();
    auto progress = beginProgress(QStringLiteral("Writing the workbook"), rows->size());
    m_workbookTask.start(
        [this, rows, checked, outcome, path, withRange, progress] {
            WorkbookOptions options;
            // The writer reads m_closing through this pointer, and the destructor waits for the
            // task, so the pointer stays valid while the task runs.
            options.cancelled = &m_closing;
            options.rowsWritten = progress.get();
            options.withRange = withRange;
            try {
                *outcome = writeWorkbook(*rows, *checked, path, options);
            } catch (const std::bad_alloc&) {
                outcome->failure = WorkbookOutcome::Failure { WorkbookOutcome::Step::Cell,
                    QStringLiteral("Out of memory") };
            }
        },
        this,
        [this, outcome, path, target, output] {
            endProgress();
            m_unopenedWorkbook.clear();
            ReportingProcedure procedure(*m_services.prompter, formLocation("PushButton2_Click"));
            // On failure the partial file is removed: a target's temporary copy through discard, a
            // temporary-folder file directly. The report names the chosen target when there is
            // one, and the temporary path otherwise.
            if (outcome->failure) {
                if (output)
                    output->discard();
                else
                    QFile::remove(path);
                procedure.report(workbookLabel(outcome->failure->step),
                    QStringLiteral("The workbook \"%1\" cannot be written: %2")
                        .arg(target.isEmpty() ? path : target, outcome->failure->reason));
            } else {
                if (output) {
                    // A returned reason means the finished workbook could not replace the target;
                    // it is reported at label 166.
                    if (const auto reason = output->commit())
                        procedure.report(166,
                            QStringLiteral("The workbook \"%1\" cannot be saved: %2").arg(target, *reason));
                } else if (!m_services.spreadsheets->openWorkbook(path)) {
                    // If opening fails, the file is not deleted; it stays in the temporary folder,
                    // and the message tells the user where it is.
                    procedure.report(168,
                        QStringLiteral("No application could open the workbook \"%1\". It has been written "
                                       "there and is left for you to open.")
                            .arg(path));
                }
                // The count comes from the writer; the message is shown whether or not the commit
                // or the opening above succeeded.
                if (outcome->cutPhrases > 0) {
                    message(QStringLiteral(
                        "%1 phrase(s) were longer than a spreadsheet cell holds and were cut at "
                        "%2 characters in the workbook.")
                                .arg(outcome->cutPhrases)
                                .arg(kCellTextLimit));
                }
            }
            m_window.endBusy(false);
            Q_EMIT exportEnded();
        });
    return true;
}

void ResultExports::copyCheckedRows(std::function<void()> copied)
{
    // The rows are rendered on a thread of their own (a million rows make hundreds of megabytes of
    // text); the clipboard is then set on this thread, which owns it.
    auto rows = rowsToWrite();
    auto checked = checkedToWrite();
    auto text = std::make_shared<std::optional<QString>>();
    auto progress = beginProgress(QStringLiteral("Copying the rows"), rows->size());
    m_clipboardTask.start(
        [rows, checked, text, progress] {
            try {
                *text = renderCheckedRows(*rows, *checked, progress.get());
            } catch (const std::bad_alloc&) {
                // Too large to hold: the clipboard keeps what it had, as it does on any clipboard failure.
                text->reset();
            }
        },
        this,
        [this, text, copied = std::move(copied)] {
            endProgress();
            if (*text) {
                clearClipboard(*m_services.clipboard);
                setClipboardText(*m_services.clipboard, **text);
            }
            // copied runs in every case, including when rendering ran out of memory, so the caller
            // always gets to end the command.
            copied();
        });
}

std::shared_ptr<std::atomic<std::size_t>> ResultExports::beginProgress(const QString& what, std::size_t rows)
{
    // Each start replaces the previous state with a new shared counter, so a worker still holding
    // an old counter cannot move the new count.
    m_progress.what = what;
    m_progress.rowsDone = std::make_shared<std::atomic<std::size_t>>(0);
    m_progress.rows = rows;
    m_progress.clock.start();
    m_progress.shown = false;
    m_progressTick.start(250);
    return m_progress.rowsDone;
}

void ResultExports::showProgress()
{
    // Nothing is shown during the first second, and nothing once endProgress has dropped the
    // counter, even if a tick is still queued.
    if (!m_progress.rowsDone || m_progress.clock.elapsed() < 1000)
        return;
    // The count is clamped to the total, so a counter past it still reads 100%. For example, 400
    // of 1000 rows gives 40%, and zero rows gives 100% at once.
    const std::size_t done = std::min(m_progress.rowsDone->load(std::memory_order_relaxed), m_progress.rows);
    const int percent = m_progress.rows == 0 ? 100 : int(done * 100 / m_progress.rows);
    m_progress.shown = true;
    // Past the last row a workbook is still packed, a copy handed over.
    Q_EMIT progressChanged(percent < 100 ? QStringLiteral("%1: %2%").arg(m_progress.what).arg(percent)
                                         : QStringLiteral("%1: finishing").arg(m_progress.what),
        percent);
}

void ResultExports::endProgress()
{
    m_progressTick.stop();
    m_progress.rowsDone.reset();
    if (std::exchange(m_progress.shown, false))
        Q_EMIT progressChanged({}, 100);
}

void ResultExports::copyResultsToClipboard()
{
    if (m_clipboardTask.isRunning()) {
        Q_EMIT exportEnded();
        return;
    }
    // Rows but none ticked: the clipboard keeps what it holds, and the user is told why.
    if ((m_shown ? m_shown->rowCount() : m_results.rowCount()) > 0 && !anyChecked(*checkedToWrite())) {
        message(nothingCopied);
        Q_EMIT exportEnded();
        return;
    }
    ReportingProcedure procedure(*m_services.prompter, formLocation("PushButton8_Click"));
    // If starting the copy throws, the failure is reported at 106 and the message is shown at 108
    // below. Otherwise the completion shows it once the clipboard has been set.
    const bool started = procedure.step(106, [&] {
        copyCheckedRows([this] {
            ReportingProcedure(*m_services.prompter, formLocation("PushButton8_Click")).step(108, [&] {
                message(copiedToClipboard);
            });
            Q_EMIT exportEnded();
        });
    });
    if (!started) {
        procedure.step(108, [&] { message(copiedToClipboard); });
        Q_EMIT exportEnded();
    }
}

} // namespace lexomira
