// Measures how long the window's user-interface thread is blocked while a counting run fills the results
// list and while the list is scrolled, checked and cleared. A timer on the UI thread fires every few
// milliseconds; the longest gap between two of its ticks is the longest time the window could not react.
//
//     window_responsiveness [--lengths "2 3 ... 19"] [--tick MS] [--screenshot PNG] PATH...
//
// PATH: documents or folders of documents (.docx and the other formats the readers know). Message boxes
// are answered at once; settings go to a temporary folder.
#include "../GapRecorder.h"
#include "../WindowBench.h"

#include "documents/DefaultDocumentReader.h"
#include "filelist/DocumentListModel.h"
#include "filelist/FolderScan.h"
#include "results/ResultsModel.h"
#include "shell/MainWindow.h"
#include "shell/SystemClipboard.h"
#include "shell/commands/FileChooser.h"
#include "shell/commands/Prompter.h"
#include "shell/commands/ResultExports.h"
#include "shell/commands/SettingsStore.h"
#include "shell/commands/SpreadsheetLauncher.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <map>

using namespace lexomira;
using namespace lexomira::bench;

int main(int argc, char** argv)
{
    TimingApplication application(argc, argv);
    QString lengths = QStringLiteral("2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19");
    int tickMs = 2;
    QString screenshot; // the window with its filled list, saved as an image
    QStringList documents;
    const QStringList args = application.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--lengths" && i + 1 < args.size())
            lengths = args[++i];
        else if (args[i] == u"--screenshot" && i + 1 < args.size())
            screenshot = args[++i];
        else if (args[i] == u"--tick" && i + 1 < args.size())
            tickMs = args[++i].toInt();
        else if (QFileInfo(args[i]).isDir())
            documents += listWordDocuments(args[i]).documents;
        else
            documents.append(args[i]);
    }
    if (documents.isEmpty()) {
        std::fprintf(stderr, "usage: window_responsiveness [--lengths TEXT] [--tick MS] PATH...\n");
        return 2;
    }

    BenchShell shell;
    shell.chooser.saveName = shell.config.filePath(QStringLiteral("results.txt"));
    MainWindow window(shell.services());
    window.startUp();
    window.showCentred();
    waitFor(300);

    auto* list = window.findChild<QTableView*>(QStringLiteral("ListView2"));
    window.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(lengths);
    window.documents().add(documents);

    GapRecorder gaps(tickMs);
    QElapsedTimer runClock;
    gaps.start("counting run (read, count, fill)");
    runClock.start();
    bool ended = false;
    QObject::connect(&window, &MainWindow::countingEnded, [&] { ended = true; });
    window.findChild<QPushButton*>(QStringLiteral("PushButton7"))->click();
    while (!ended)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 runMs = runClock.elapsed();
    waitFor(200); // the first paint of the filled list
    const int rows = window.results().rowCount();
    if (!screenshot.isEmpty()) {
        list->selectRow(1);
        window.results().setCheckedRange(0, 2, true);
        waitFor(100);
        window.grab().save(screenshot);
    }

    // The list filled again from the same rows: the model reset and the first paint alone.
    gaps.pause(); // copying the rows is the benchmark's own work
    PhraseTable rowsAgain = window.results().table();
    gaps.resume();
    gaps.setPhase("refill (model reset, first paint)");
    window.results().clear();
    waitFor(100);
    QElapsedTimer resetClock;
    resetClock.start();
    window.results().setTable(std::move(rowsAgain));
    const qint64 resetMs = resetClock.elapsed();
    list->viewport()->repaint();
    const qint64 resetAndPaintMs = resetClock.elapsed();
    waitFor(100);

    gaps.setPhase("scrolling (bar steps, page keys)");
    QScrollBar* bar = list->verticalScrollBar();
    for (int step = 0; step <= 200; ++step) {
        bar->setValue(int(qint64(bar->maximum()) * step / 200));
        waitFor(3);
    }
    list->setFocus();
    for (int i = 0; i < 100; ++i) {
        QKeyEvent press(QEvent::KeyPress, i < 50 ? Qt::Key_PageUp : Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        waitFor(2);
    }
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(list, &end);
    waitFor(50);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier);
    QApplication::sendEvent(list, &home);
    waitFor(50);

    gaps.setPhase("select all, check all (Space)");
    list->selectAll();
    waitFor(50);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(list, &space);
    waitFor(100);
    const bool allChecked = rows > 0 && window.results().isChecked(0) && window.results().isChecked(rows - 1);

    // The three exports of every (checked) row; the file commands write off the UI thread.
    const auto runExport = [&](const char* phase, int button) {
        gaps.setPhase(phase);
        QElapsedTimer clock;
        clock.start();
        bool exported = false;
        const auto connection
            = QObject::connect(&window.exports(), &ResultExports::exportEnded, [&] { exported = true; });
        window.findChild<QPushButton*>(QStringLiteral("PushButton%1").arg(button))->click();
        while (!exported)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(connection);
        std::printf("%s: %lld ms\n", phase, clock.elapsed());
        waitFor(50);
    };
    runExport("save as text file", 6);
    runExport("save as workbook", 2);
    runExport("copy to clipboard", 8);
    std::printf("text file %lld bytes, workbook %lld bytes, clipboard %lld characters\n",
        QFileInfo(shell.chooser.saveName).size(),
        shell.spreadsheets.written.isEmpty() ? -1 : QFileInfo(shell.spreadsheets.written.constLast()).size(),
        qint64(QGuiApplication::clipboard()->text().size()));

    gaps.setPhase("remove a row, clear the list");
    list->setCurrentIndex(list->model()->index(rows / 2, 0));
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(20, 5),
        list->viewport()->mapToGlobal(QPointF(20, 5)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &click);
    waitFor(50);
    window.findChild<QPushButton*>(QStringLiteral("PushButton9"))->click();
    waitFor(50);
    gaps.stop();

    std::printf("documents %lld, lengths \"%s\", rows %d, run %lld ms, all checked %s, platform %s\n",
        qint64(documents.size()), qPrintable(lengths), rows, runMs, allChecked ? "yes" : "no",
        qPrintable(QGuiApplication::platformName()));
    std::printf("model reset %lld ms, with the first paint %lld ms\n", resetMs, resetAndPaintMs);
    gaps.print();
    application.printSlowEvents();
    return 0;
}
