// The three ways to take the results away: a text file, a spreadsheet workbook and the clipboard. Each
// command works on a copy of the rows taken when it starts, so clearing the list meanwhile cannot tear
// what is written; the file commands write on a thread of their own with the busy pointer shown.
#pragma once

#include "shell/commands/BackgroundTask.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace lexomira {

class Clipboard;
class FileChooser;
class Prompter;
class PhraseTable;
class ResultsModel;
class ShownResultsModel;
class SpreadsheetLauncher;

struct ExportServices {
    Prompter* prompter = nullptr;
    FileChooser* fileChooser = nullptr;
    Clipboard* clipboard = nullptr;
    SpreadsheetLauncher* spreadsheets = nullptr;
    QString temporaryFolder; // where workbooks are written before they are opened
};

// What the commands need of the window: the short title, and the busy pointer on and off (off takes
// the pointer to show afterwards: true for the plain arrow, false for the default pointer).
struct ExportWindow {
    std::function<QString()> shortTitle;
    std::function<void()> beginBusy;
    std::function<void(bool arrow)> endBusy;
};

class ResultExports : public QObject {
    Q_OBJECT

public:
    ResultExports(
        ExportServices services, ResultsModel& results, ExportWindow window, QObject* parent = nullptr);
    ~ResultExports() override;

    void saveResultsAsTextFile(); // save results as a text file
    void saveResultsAsWorkbook(); // save results as a workbook and open it
    void copyResultsToClipboard(); // copy the checked rows to the clipboard

    // The exports take the rows as the list shows them, filtered and sorted; the model's rows without.
    void setShownRows(ShownResultsModel* shown) { m_shown = shown; }

    // A new, empty file in folder named for the results and the time, never one that exists already:
    // "Lexomira results 2026-12-13 14.05.33.xlsx", then " (2)" and so on. Its path, or an empty text with
    // the reason in error.
    static QString createWorkbookFile(const QString& folder, const QDateTime& now, QString& error);

Q_SIGNALS:
    // An export command has ended (written, failed or refused); for tests and benchmarks.
    void exportEnded();
    // How far an export that has taken more than a second is ("Writing the workbook: 40%"); an empty
    // text once it has ended.
    void progressChanged(const QString& text, int percent);

private:
    // True when a spreadsheet application is registered; otherwise says so and returns false.
    bool checkSpreadsheetApplication();
    // A workbook file of the user's choice (".xlsx" added to a name without an extension); empty when the
    // user cancels or keeps an existing file.
    QString chooseWorkbookFile();
    // Renders the checked rows off this thread, puts them on the clipboard, then calls copied.
    void copyCheckedRows(std::function<void()> copied);
    // The file commands up to the point where their writing starts; false when they ended before.
    bool startTextFile();
    bool startWorkbook();
    void message(const QString& text);
    std::shared_ptr<PhraseTable> rowsToWrite() const;
    std::shared_ptr<std::vector<bool>> checkedToWrite() const;
    // The rows a task is about to go through, told as progress once it has taken a second.
    std::shared_ptr<std::atomic<std::size_t>> beginProgress(const QString& what, std::size_t rows);
    void endProgress();
    void showProgress();

    ExportServices m_services;
    ResultsModel& m_results;
    ShownResultsModel* m_shown = nullptr;
    ExportWindow m_window;
    std::atomic<bool> m_closing { false }; // before the tasks, whose threads read it until they end
    QString m_unopenedWorkbook; // being written, not yet handed to the spreadsheet application
    BackgroundTask m_textFileTask;
    BackgroundTask m_workbookTask;
    BackgroundTask m_clipboardTask;
    struct Progress {
        QString what;
        std::shared_ptr<std::atomic<std::size_t>> rowsDone;
        std::size_t rows = 0;
        QElapsedTimer clock;
        bool shown = false;
    } m_progress;
    QTimer m_progressTick;
};

} // namespace lexomira
