// The three export buttons of the real window, offscreen: the save dialog and its questions, the files
// written, the workbook read back, and the clipboard, with every message exact.
#include "WindowTest.h"

#include "../support/CountedTable.h"
#include "../support/WorkbookReader.h"
#include "counting/CountingRun.h"
#include "results/ResultsModel.h"
#include "shell/MainWindow.h"
#include "shell/commands/ErrorReport.h"
#include "shell/commands/ResultExports.h"
#include "shell/commands/SettingsStore.h"
#include "shell/commands/SpreadsheetLauncher.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lexomira {
namespace {

using test::ShownBox;
using Pointer = MainWindow::Pointer;

const QString title = QStringLiteral("Lexomira");

// Expected record of a plain note: the window title, no icon, and a false last field, which only
// the overwrite questions set to true.
ShownBox note(const QString& text)
{
    return { title, text, Prompter::Icon::None, false };
}

// Builds the expected error box from the same applicationErrorText and formLocation the window
// uses, so only the procedure, description and number vary from test to test.
ShownBox applicationError(const char* procedure, const QString& description, int line)
{
    return { QStringLiteral("Application Error"),
        applicationErrorText(formLocation(procedure), description, line), Prompter::Icon::Warning, false };
}

// What an export with rows but none of them ticked says instead of taking nothing.
QString nothingTicked(QStringView outcome)
{
    // %1 takes the outcome, e.g. "no workbook was made"; the two "\r" characters put an empty line
    // between the two sentences.
    return QStringLiteral("None of the rows shown is ticked, so %1.\r\rTick the rows you want with Space "
                          "(Ctrl+A selects all rows) or with the list's context menu (right-click, Check All "
                          "Rows).")
        .arg(outcome);
}

// Rows, least frequent first: " =1+1 total" 2, " b\x07c d" 2, " x y" 3.
const QString document = QStringLiteral("=1+1 total\r=1+1 total\rb\u0007c d\rb\u0007c d\rx y\rx y\rx y\r");

// Returns "(missing)" rather than nothing when the file cannot be opened, so an absent file never
// equals an expected empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The assertion ends only this void helper on failure; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Runs a real, shown main window whose chooser, prompter, spreadsheets and clipboard members,
// inherited from WindowTest, are scripted before a click and inspected after it.
class ResultExportsTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // If the base setup failed fatally, no window is started on a fixture that was not
        // prepared.
        if (HasFatalFailure())
            return;
        startWindow(windowServices());
        window().show();
    }

    ResultsModel& results() { return window().results(); }

    void fillResults(const QString& text = document) { results().setTable(test::countedTable(text)); }

    void click(int number)
    {
        // Buttons are found by the object name "PushButton" plus a number; the tests use 2 for the
        // workbook, 6 for the text file, 8 for the clipboard and 9 to clear the list.
        window().findChild<QPushButton*>(QStringLiteral("PushButton%1").arg(number))->click();
    }

    // Clicks an export button and waits until the command has ended.
    void clickAndWait(int number)
    {
        // The spy exists before the click because the command may end inside click(); the spy is
        // then already non-empty, and waiting would only time out.
        QSignalSpy ended(&window().exports(), &ResultExports::exportEnded);
        click(number);
        if (ended.isEmpty()) {
            // Otherwise the export is still running, and up to 30 seconds are allowed for
            // exportEnded.
            ASSERT_TRUE(ended.wait(30000));
        }
    }
};

TEST_F(ResultExportsTest, TextFileHoldsEveryRowAsUtf8WithCrLf)
{
    // The added row occurs twice, so it sorts among the count-2 rows and ahead of " x y" (count
    // 3); each row is written with its leading blank, UTF-8 encoded and ended by CR LF.
    fillResults(document + QStringLiteral("\u65e5\u672c \u20ac\r\u65e5\u672c \u20ac\r"));
    results().setChecked(1, true); // checked or not, every row is written
    const QString target = path(QStringLiteral("phrases")); // no extension is added
    // saveNames scripts what the save dialogs return, one name per dialog; when none is queued,
    // the dialog counts as cancelled.
    chooser.saveNames = { target };
    clickAndWait(6);

    EXPECT_EQ(chooser.title, QStringLiteral("Save"));
    EXPECT_EQ(chooser.filter, QStringLiteral("Text Files (*.txt);;All Files (*)"));
    EXPECT_EQ(fileBytes(target),
        QByteArray(" =1+1 total\r\n b\x07"
                   "c d\r\n \xe6\x97\xa5\xe6\x9c\xac \xe2\x82\xac\r\n x y\r\n"));
    EXPECT_TRUE(prompter.shown.empty()); // a new name asks nothing; no message after a save
    // After a completed save the pointer is Arrow, while a refused overwrite leaves it at Default,
    // so the two endings can be told apart.
    EXPECT_EQ(window().pointer(), Pointer::Arrow);
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".txt")));
}

TEST_F(ResultExportsTest, TextFileAsksBeforeOverwritingAndCancelWritesNothing)
{
    fillResults();
    const QString target = path(QStringLiteral("old.txt"));
    writeFile(target, "kept");
    // The question has a blank before the question mark and is matched exactly.
    const QString question
        = QStringLiteral("Are you sure you wish to overwrite ") + target + QStringLiteral(" ?");

    // No name is queued, so the dialog is cancelled: one dialog is counted and no question is
    // asked.
    clickAndWait(6); // the dialog cancelled
    EXPECT_EQ(chooser.saveDialogs, 1);
    EXPECT_TRUE(prompter.shown.empty());

    chooser.saveNames = { target };
    // A false answer is No: the question is asked and the old bytes stay.
    prompter.answers = { false };
    clickAndWait(6);
    EXPECT_EQ(prompter.shown, (std::vector<ShownBox> { { title, question, Prompter::Icon::None, true } }));
    EXPECT_EQ(fileBytes(target), QByteArray("kept"));
    EXPECT_EQ(window().pointer(), Pointer::Default);

    chooser.saveNames = { target };
    prompter.answers = { true };
    clickAndWait(6);
    // Yes is the second box; the file now holds the three rows in place of "kept".
    EXPECT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(fileBytes(target),
        QByteArray(" =1+1 total\r\n b\x07"
                   "c d\r\n x y\r\n"));

    // An empty list still writes its (empty) file.
    results().clear();
    chooser.saveNames = { target };
    clickAndWait(6);
    EXPECT_EQ(fileBytes(target), QByteArray());
}

TEST_F(ResultExportsTest, TextFileThatCannotBeWrittenIsReportedOnceAndNothingIsLost)
{
    fillResults();
    // The folder "gone" is never created, so opening the target fails.
    const QString target = path(QStringLiteral("gone/phrases.txt"));
    chooser.saveNames = { target };
    clickAndWait(6);
    ASSERT_EQ(prompter.shown.size(), 1u);
    const ShownBox& box = prompter.shown[0];
    EXPECT_EQ(box.caption, QStringLiteral("Application Error"));
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("The file \"%1\" cannot be saved: ").arg(target)))
        << box.text.toStdString();
    // The report names the click procedure's form location and the number the export command
    // reports.
    EXPECT_TRUE(box.text.contains(formLocation("PushButton6_Click") + QStringLiteral("at line 130")));
    EXPECT_EQ(window().pointer(), Pointer::Arrow);

    // A folder chosen as the file: asked about, then refused without touching it.
    const QString folder = path(QStringLiteral("folder"));
    // The "inside" subfolder makes the chosen folder non-empty, so the test can show that it
    // survives.
    QDir().mkpath(folder + QStringLiteral("/inside"));
    chooser.saveNames = { folder };
    clickAndWait(6);
    // The three boxes are the earlier error, the overwrite question that the existing folder
    // draws, and a second error.
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[2].caption, QStringLiteral("Application Error"));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
}

TEST_F(ResultExportsTest, ClearingTheListDuringASaveDoesNotTearTheFile)
{
    fillResults();
    const QString target = path(QStringLiteral("during.txt"));
    chooser.saveNames = { target };
    QSignalSpy ended(&window().exports(), &ResultExports::exportEnded);
    click(6);
    // Clicking while the save runs empties the list at once, yet the file still holds all three
    // rows, as the list stood when the save began.
    click(9); // "Clear List" under the results is allowed while busy
    EXPECT_EQ(results().rowCount(), 0);
    if (ended.isEmpty()) {
        ASSERT_TRUE(ended.wait(30000));
    }
    EXPECT_EQ(fileBytes(target),
        QByteArray(" =1+1 total\r\n b\x07"
                   "c d\r\n x y\r\n"));
}

// Without a spreadsheet application: the two messages, then a save dialog for the workbook. The chosen
// file is replaced only by a finished workbook, and an existing one only when the user says so.
TEST_F(ResultExportsTest, WorkbookWithoutASpreadsheetApplicationCanBeSaved)
{
    fillResults();
    // Only row 2 (" x y") is ticked, so it is the only data row in the workbook.
    results().setChecked(2, true);
    // A missing spreadsheet application brings two notes before the workbook's own save dialog.
    spreadsheets.installed = false;
    const std::vector<ShownBox> twoMessages = {
        note(QStringLiteral("Excel is not installed on this computer. You need to have it "
                            "installed to use this software without error.")),
        note(QStringLiteral("Excel is not installed on this computer. You need to have it installed to "
                            "use this feature.")),
    };
    clickAndWait(2); // the save dialog cancelled
    EXPECT_EQ(prompter.shown, twoMessages);
    EXPECT_EQ(chooser.saveDialogs, 1);
    EXPECT_EQ(chooser.title, QStringLiteral("Save Workbook"));
    EXPECT_EQ(chooser.filter, QStringLiteral("Excel Workbook (*.xlsx);;All Files (*)"));
    EXPECT_EQ(window().pointer(), Pointer::Default);
    // Cancelling leaves no workbook behind in the temporary folder.
    EXPECT_TRUE(QDir(temporaryFolder()).isEmpty());

    QDir(path(QString())).mkpath(QStringLiteral("saved"));
    // Unlike the text file, the workbook name gets ".xlsx" appended.
    chooser.saveNames = { path(QStringLiteral("saved/phrases")) }; // ".xlsx" is added
    clickAndWait(2);
    const QString saved = path(QStringLiteral("saved/phrases.xlsx"));
    const auto workbook = test::readWorkbook(saved);
    ASSERT_TRUE(workbook);
    using test::number;
    using test::text;
    // Each entry is a sheet row number with column-index cells; a data row lands on its list index
    // plus 2, so the ticked index 2 sits on row 4 under the header on row 1. The middle column
    // counts the phrase's words (two in " x y"), and the last holds its frequency.
    const test::SheetRows expected = {
        { 1,
            { { 0, text(QStringLiteral("Results")) }, { 1, text(QStringLiteral(" Word Count")) },
                { 2, text(QStringLiteral("Frequency")) } } },
        { 4, { { 0, text(QStringLiteral(" x y")) }, { 1, number(2) }, { 2, number(3) } } },
    };
    EXPECT_EQ(workbook->sheets, (std::vector<test::SheetRows> { expected }));
    // Hidden files are listed too, so no leftover partial file may sit beside the saved one.
    EXPECT_EQ(QDir(path(QStringLiteral("saved"))).entryList(QDir::Files | QDir::Hidden),
        QStringList({ QStringLiteral("phrases.xlsx") }));
    // A workbook saved through the dialog is not opened.
    EXPECT_TRUE(spreadsheets.opened.isEmpty());
    EXPECT_TRUE(QDir(temporaryFolder()).isEmpty());

    // An existing file: No keeps it as it was, Yes replaces it.
    writeFile(saved, "mine");
    prompter.shown.clear();
    // Two clicks, one dialog each: the first answers No and keeps "mine", the second answers Yes.
    prompter.answers = { false, true };
    chooser.saveNames = { saved, saved };
    clickAndWait(2);
    EXPECT_EQ(fileBytes(saved), QByteArray("mine"));
    EXPECT_EQ(prompter.shown.back(),
        (ShownBox {
            title, "Are you sure you wish to overwrite " + saved + " ?", Prompter::Icon::None, true }));
    clickAndWait(2);
    EXPECT_EQ(test::readWorkbook(saved)->sheets, (std::vector<test::SheetRows> { expected }));
    // Each of the two clicks shows two notes and one question, six boxes in all.
    EXPECT_EQ(prompter.shown.size(), 6u);
}

TEST_F(ResultExportsTest, WorkbookHoldsTheCheckedRowsAndIsOpened)
{
    // With an empty list the workbook button shows nothing at all, unlike the clipboard button.
    clickAndWait(2); // an empty list: nothing happens
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(spreadsheets.opened.isEmpty());

    // Rows, none ticked: no workbook, and the message says why.
    fillResults();
    clickAndWait(2);
    EXPECT_EQ(prompter.shown, (std::vector<ShownBox> { note(nothingTicked(u"no workbook was made")) }));
    EXPECT_TRUE(spreadsheets.opened.isEmpty());
    EXPECT_TRUE(QDir(temporaryFolder()).isEmpty());
    EXPECT_EQ(window().pointer(), Pointer::Default);
    prompter.shown.clear();

    results().setChecked(0, true);
    results().setChecked(2, true);
    clickAndWait(2);
    EXPECT_TRUE(prompter.shown.empty());
    ASSERT_EQ(spreadsheets.opened.size(), 1);
    const QString workbookPath = spreadsheets.opened[0];
    // A workbook that is opened is written into the temporary folder under a name starting with
    // "Lexomira results ".
    EXPECT_EQ(QFileInfo(workbookPath).absolutePath(), temporaryFolder());
    EXPECT_TRUE(QFileInfo(workbookPath).fileName().startsWith(QStringLiteral("Lexomira results ")));
    EXPECT_EQ(window().pointer(), Pointer::Default);

    const auto workbook = test::readWorkbook(workbookPath);
    ASSERT_TRUE(workbook);
    using test::number;
    using test::text;
    const test::SheetRows expected = {
        { 1,
            { { 0, text(QStringLiteral("Results")) }, { 1, text(QStringLiteral(" Word Count")) },
                { 2, text(QStringLiteral("Frequency")) } } },
        { 2, { { 0, text(QStringLiteral(" =1+1 total")) }, { 1, number(2) }, { 2, number(2) } } },
        { 4, { { 0, text(QStringLiteral(" x y")) }, { 1, number(2) }, { 2, number(3) } } },
    };
    EXPECT_EQ(workbook->sheets, (std::vector<test::SheetRows> { expected }));

    // A second export never overwrites the first workbook.
    clickAndWait(2);
    ASSERT_EQ(spreadsheets.opened.size(), 2);
    EXPECT_NE(spreadsheets.opened[1], workbookPath);
    EXPECT_TRUE(QFile::exists(workbookPath));
}

TEST_F(ResultExportsTest, ClosingTheWindowStopsAWorkbookAndLeavesNoFile)
{
    // The window goes before the workbook is handed over: while it is written, or when it is written
    // but its hand-over has not run yet. Either way nothing is left behind.
    QString many;
    // Fifty thousand distinct phrases, each twice, make a list long enough that closing right
    // after the click can come before the workbook is handed over.
    for (int i = 0; i < 50000; ++i)
        many += QStringLiteral("w%1 v\rw%1 v\r").arg(i);
    fillResults(many);
    results().setCheckedRange(0, results().rowCount() - 1, true);
    click(2);
    // The window is closed at once, without waiting for exportEnded.
    closeWindow();
    EXPECT_TRUE(spreadsheets.opened.isEmpty());
    EXPECT_TRUE(QDir(temporaryFolder()).isEmpty())
        << QDir(temporaryFolder()).entryList().join(u' ').toStdString();
}

TEST_F(ResultExportsTest, WorkbookThatNoApplicationOpensIsReported)
{
    fillResults();
    results().setChecked(0, true);
    // The launcher records the path it was given but reports that nothing opened it.
    spreadsheets.opens = false;
    clickAndWait(2);
    ASSERT_EQ(spreadsheets.opened.size(), 1);
    EXPECT_EQ(prompter.shown,
        (std::vector<ShownBox> { applicationError("PushButton2_Click",
            QStringLiteral("No application could open the workbook \"%1\". It has been written there and "
                           "is left for you to open.")
                .arg(spreadsheets.opened[0]),
            168) }));
    EXPECT_TRUE(QFile::exists(spreadsheets.opened[0]));
}

TEST(WorkbookFileName, NamesTheResultsAndTheTimeAndNeverReusesAFile)
{
    QTemporaryDir folder;
    // A fixed time makes the name predictable: the date with dashes and the time with dots.
    const QDateTime when(QDate(2026, 12, 13), QTime(14, 5, 33));
    QString error;
    const QString first = ResultExports::createWorkbookFile(folder.path(), when, error);
    // A second call in the same second gets " (2)", so the first call must create the file, not
    // just pick its name.
    const QString second = ResultExports::createWorkbookFile(folder.path(), when, error);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Lexomira results 2026-12-13 14.05.33.xlsx"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("Lexomira results 2026-12-13 14.05.33 (2).xlsx"));
    // A folder that does not exist gives an empty path and an error that names the folder.
    EXPECT_TRUE(
        ResultExports::createWorkbookFile(folder.filePath(QStringLiteral("gone")), when, error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("gone"))) << error.toStdString();
}

TEST(SpreadsheetRegistration, AnApplicationIsFoundInTheCacheOrInADesktopEntry)
{
    QTemporaryDir folder;
    const QString type = QString::fromLatin1(kWorkbookMimeType);
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(folder.filePath(name)).absolutePath());
        writeFile(folder.filePath(name), bytes);
    };
    // Cases: a folder with no registration files; a cache listing the type; a desktop entry in a
    // subfolder listing it; an entry listing only a longer type that begins with it; a folder that
    // does not exist. Matches must be exact entries, and subfolders are searched.
    write(QStringLiteral("empty/readme.txt"), "");
    write(QStringLiteral("cached/mimeinfo.cache"),
        "[MIME Cache]\ntext/plain=editor.desktop;\n" + type.toUtf8() + "=calc.desktop;\n");
    write(QStringLiteral("entry/sub/calc.desktop"),
        "[Desktop Entry]\nName=Calc\nMimeType=text/csv;" + type.toUtf8() + ";\n");
    write(QStringLiteral("other/viewer.desktop"),
        "[Desktop Entry]\nMimeType=" + type.toUtf8() + ".template;text/csv;\n");
    const auto registered = [&](const char* name) {
        return DesktopSpreadsheetLauncher::isRegistered(type, { folder.filePath(QString::fromLatin1(name)) });
    };
    EXPECT_FALSE(registered("empty"));
    EXPECT_TRUE(registered("cached"));
    EXPECT_TRUE(registered("entry"));
    EXPECT_FALSE(registered("other"));
    EXPECT_FALSE(registered("missing"));
}

const QString copied = QStringLiteral("Results have been copied to the clipboard.\r\rClick a text area where "
                                      "you normally type and press Ctrl+V "
                                      "to paste the clipboard.");

TEST_F(ResultExportsTest, ClipboardGetsTheCheckedRowsAlignedAndTheUserIsTold)
{
    clipboard.text = QStringLiteral("before");
    // An empty list still shows the copied note, and the clipboard keeps its text.
    clickAndWait(8); // an empty list leaves the clipboard as it was
    EXPECT_EQ(clipboard.text, QStringLiteral("before"));
    EXPECT_EQ(prompter.shown, (std::vector<ShownBox> { note(copied) }));

    // Rows, none ticked: the clipboard keeps what it holds, and the message says why.
    fillResults();
    clickAndWait(8);
    EXPECT_EQ(clipboard.text, QStringLiteral("before"));
    // When no row is ticked the clipboard is not even cleared.
    EXPECT_EQ(clipboard.clears, 0);
    EXPECT_EQ(prompter.shown,
        (std::vector<ShownBox> {
            note(copied), note(nothingTicked(u"nothing was copied; the clipboard is as it was")) }));

    results().setChecked(0, true);
    results().setChecked(2, true);
    clickAndWait(8);
    // Columns are separated by tabs, and each name is padded with blanks to the longest ticked
    // name: " x y" (4 characters) gets 7 blanks to match the 11 of " =1+1 total".
    EXPECT_EQ(clipboard.text, QStringLiteral(" =1+1 total\t2\t2\r\n x y       \t2\t3\r\n"));
    EXPECT_EQ(clipboard.text, results().renderCheckedRows());
    EXPECT_EQ(clipboard.clears, 1);
    EXPECT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown.back(), note(copied));
    EXPECT_NE(window().pointer(), Pointer::Busy);
}

TEST_F(ResultExportsTest, ClipboardThatRefusesIsTriedAThousandTimesAndNothingIsReported)
{
    fillResults();
    results().setChecked(0, true);
    // The first 999 clears fail and the 1000th succeeds, then one set follows: 1001 attempts.
    clipboard.refusals = 999; // the last attempt of clearing succeeds
    clickAndWait(8);
    EXPECT_EQ(clipboard.attempts, 1001);
    EXPECT_EQ(clipboard.text, QStringLiteral(" =1+1 total\t2\t2\r\n"));

    clipboard.text = QStringLiteral("before");
    clipboard.attempts = 0;
    clipboard.refusals = 5000;
    clickAndWait(8);
    // With every attempt refused, the 1000 failed clears are still followed by 1000 tries to set;
    // the text stays "before", and only the usual note is shown.
    EXPECT_EQ(clipboard.attempts, 2000); // 1000 to clear, 1000 to set
    EXPECT_EQ(clipboard.text, QStringLiteral("before"));
    EXPECT_EQ(prompter.shown, (std::vector<ShownBox> { note(copied), note(copied) }));
}

} // namespace
} // namespace lexomira
