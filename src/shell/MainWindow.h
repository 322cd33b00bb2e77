// The main window: the document list, the phrase-length controls, the counting run and the results list,
// laid out and bound to the models and commands of shell/commands, which hold each command's steps.
// Everything outside the program (message boxes, file dialogs, settings, documents) comes in through
// ShellServices, so tests drive the real window offscreen.
#pragma once

#include "filelist/FolderScanQueue.h"
#include "shell/WindowLayout.h"
#include "shell/commands/StartUpSteps.h"

#include <QCursor>
#include <QWidget>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace lexomira {

class Clipboard;
class CountingCommand;
class DocumentListCommands;
class DocumentListModel;
class DocumentReader;
class FileChooser;
class PhraseLengthChoice;
class PhraseRuleControls;
class Prompter;
class ResultExports;
class ResultListCommands;
class RangeAndOccurrences;
class MinimumFrequencyField;
class ReportListView;
class ResultsModel;
class SamplesCommand;
class SettingsStore;
class ShownResultsModel;
class SpreadsheetLauncher;
class StatusPanel;
class UrlOpener;

struct ShellServices {
    const DocumentReader* reader = nullptr;
    Prompter* prompter = nullptr;
    FileChooser* fileChooser = nullptr;
    SettingsStore* settings = nullptr;
    UrlOpener* urlOpener = nullptr;
    Clipboard* clipboard = nullptr;
    SpreadsheetLauncher* spreadsheets = nullptr;
    QString temporaryFolder; // where workbooks are written before they are opened
    RandomSource random; // the home-page step's chance; the system's generator when empty
    QString programFolder; // the folder of the program file, without a trailing separator
    FolderScanner folderScanner; // the scan of the folder command and of dropped folders; empty: scanFolder
};

class MainWindow : public QWidget {
    Q_OBJECT

public:
    // The window-wide pointer; busy is the program's busy flag.
    enum class Pointer { Default = 0, Arrow = 1, Busy = 11, Custom = 99 };

    explicit MainWindow(const ShellServices& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence, run once before the window is shown: skin, hand pointer, home page, sample
    // list, caption, icon and short title, list columns, the restored phrase-length controls, and last
    // the reader check. False when no reader can be used: the program must end without showing the window.
    bool startUp();
    // Shows the window centred on the screen that holds the pointer, at the size and in the maximised state
    // the user last gave it (stored as WindowGeometry only when the user changes them).
    void showCentred();
    // After the window has closed: waits at most `timeout` for a count it stopped to end; false when the
    // count is still busy with a range of its work.
    bool waitForCountToEnd(std::chrono::milliseconds timeout);

    Pointer pointer() const { return m_pointer; }
    // A long command runs: the busy pointer shows, and clearing the document list or removing an entry of
    // either list is refused.
    bool isBusy() const { return m_busyCommands > 0 || m_pointer == Pointer::Busy; }
    DocumentListModel& documents() { return *m_documents; }
    ResultsModel& results() { return *m_results; }
    ResultExports& exports() { return *m_exports; }

Q_SIGNALS:
    // A counting run has ended (after "Done." or after it stopped early).
    void countingEnded();
    // The documents of a folder command or of a drop have been added (or the scan ended without any).
    void folderScanEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void createControls();
    void createPhraseLengthControls();
    // Hands the controls to the layout that moves them when the window grows.
    void placeControls();
    WindowSize windowSize() const;
    void storeWindowSize();
    void setTabOrder();
    void createCommands();
    void connectCommands();
    void bindPhraseLengthControls();
    QPushButton* addButton(
        QWidget* parent, const char* name, const char* caption, int left, int top, int width, int height);
    void setPointer(Pointer pointer);
    // Long commands are counted: the busy pointer stays until the last of them ends, and then gives way
    // to `after`.
    void beginBusy();
    void endBusy(Pointer after = Pointer::Default);
    // With a skin file beside the program, the window and its frame take the button-face colour.
    void applySkinColour();

    // Space in the results list.
    void toggleSelectedResults();
    // Moves the focus from Stop to the start command before Stop is disabled.
    void keepFocusOffStop();

    ShellServices m_services;
    DocumentListModel* m_documents;
    ResultsModel* m_results;
    ResultExports* m_exports;
    ShownResultsModel* m_shown;
    PhraseLengthChoice* m_lengthChoice;

    QTableView* m_documentList = nullptr; // ListView1
    RangeAndOccurrences* m_rangeAndOccurrences = nullptr;
    MinimumFrequencyField* m_minimumFrequency = nullptr;
    PhraseRuleControls* m_phraseRules = nullptr;
    ReportListView* m_resultsList = nullptr; // ListView2
    StatusPanel* m_statusPanel = nullptr;
    QGroupBox* m_frame = nullptr; // Frame1
    std::array<QCheckBox*, 18> m_lengthBoxes {}; // Check1(0) to Check1(17)
    QLineEdit* m_moreField = nullptr; // Text1
    std::array<QPushButton*, 12> m_buttons {}; // PushButton1 to PushButton11 at their numbers
    std::unique_ptr<WindowLayout> m_layout;
    QTimer* m_sizeSave = nullptr;
    std::optional<WindowSize> m_shownSize; // the size stored or shown last; none until shown centred

    Pointer m_pointer = Pointer::Default;
    int m_busyCommands = 0;
    std::optional<QCursor> m_handCursor;
    QString m_shortTitle;
    // Made once the controls they report to exist; destroyed first, so no run or scan outlives them.
    std::unique_ptr<DocumentListCommands> m_listCommands;
    std::unique_ptr<ResultListCommands> m_resultCommands;
    std::unique_ptr<CountingCommand> m_counting;
    std::unique_ptr<SamplesCommand> m_samples;
};

} // namespace lexomira
