// The window at the scale a count reaches: counts documents in the real window (offscreen, or on the
// display given), then types a filter key by key and clears the list, and prints what a user would feel
// and what the process holds:
//
//     window_scale [--lengths TEXT] [--memory-limit SIZE] [--filter TEXT] [--screenshots PREFIX] PATH...
//
// - the count: rows, wall and processor time, the process's peak memory;
// - each filter key: how long the key itself held the window, when the first rows showed, when all had,
//   and how much more memory the process held;
// - the longest time the window could not react while the filter worked (a 2 ms timer's longest gap);
// - the memory before the count, after it, and after "Clear List".
// With --screenshots, PREFIX-top.png, -middle.png and -end.png show the list at its first, middle and
// last rows.
#include "../GapRecorder.h"
#include "../WindowBench.h"

#include "counting/MemoryBudget.h"
#include "documents/DefaultDocumentReader.h"
#include "filelist/DocumentListModel.h"
#include "filelist/FolderScan.h"
#include "results/ResultsModel.h"
#include "results/RowWindowModel.h"
#include "results/ShownResultsModel.h"
#include "shell/MainWindow.h"
#include "shell/ReportListView.h"
#include "shell/SystemClipboard.h"
#include "shell/commands/SettingsStore.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

#include <sys/resource.h>

using namespace lexomira;
using namespace lexomira::bench;

namespace {

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM").
double statusMiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string wanted = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(wanted, 0) == 0)
            return std::stod(line.substr(wanted.size())) / 1024;
    }
    return 0;
}

// The peak memory from here on: the kernel's high-water mark is reset to what the process holds now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double processorSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Sleeps until an event comes, as the window's own loop does: a loop that polls would spend a core of
// its own.
void waitUntil(const std::function<bool()>& done)
{
    while (!done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char** argv)
{
    TimingApplication application(argc, argv);
    QString lengths = QStringLiteral("2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19");
    QString memoryLimit;
    QString filter = QStringLiteral("pub");
    QString screenshots;
    QStringList documents;
    const QStringList args = application.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--lengths" && i + 1 < args.size())
            lengths = args[++i];
        else if (args[i] == u"--memory-limit" && i + 1 < args.size())
            memoryLimit = args[++i];
        else if (args[i] == u"--filter" && i + 1 < args.size())
            filter = args[++i];
        else if (args[i] == u"--screenshots" && i + 1 < args.size())
            screenshots = args[++i];
        else if (QFileInfo(args[i]).isDir())
            documents += listWordDocuments(args[i]).documents;
        else
            documents.append(args[i]);
    }
    if (documents.isEmpty()) {
        std::fprintf(stderr,
            "usage: window_scale [--lengths TEXT] [--memory-limit SIZE] [--filter TEXT] [--screenshots "
            "PREFIX] "
            "PATH...\n");
        return 2;
    }

    BenchShell shell;
    if (!memoryLimit.isEmpty())
        shell.settings.write(QStringLiteral("MemoryLimit"), memoryLimit);
    MainWindow window(shell.services());
    window.startUp();
    window.showCentred();
    waitFor(300);
    auto* list = window.findChild<ReportListView*>(QStringLiteral("ListView2"));
    auto& shown = *qobject_cast<ShownResultsModel*>(&list->rowWindow()->source());
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("FilterField"));
    window.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(lengths);
    window.documents().add(documents);
    waitFor(100);

    // The count, as "Start Counting Phrases" runs it.
    const double before = statusMiB("VmRSS");
    resetPeak();
    const double cpuBefore = processorSeconds();
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    QObject::connect(&window, &MainWindow::countingEnded, [&] { ended = true; });
    window.findChild<QPushButton*>(QStringLiteral("PushButton7"))->click();
    waitUntil([&] { return ended; });
    waitFor(200);
    const double countSeconds = double(clock.elapsed()) / 1000;
    const double countPeak = statusMiB("VmHWM");
    const double afterCount = statusMiB("VmRSS");
    std::printf("documents %lld, lengths \"%s\", memory limit %s, platform %s\n", qint64(documents.size()),
        qPrintable(lengths), memoryLimit.isEmpty() ? "Automatic" : qPrintable(memoryLimit),
        qPrintable(QGuiApplication::platformName()));
    std::printf("count: %d rows, %.1f s wall, %.1f s CPU, peak %.0f MiB\n", window.results().rowCount(),
        countSeconds, processorSeconds() - cpuBefore, countPeak);

    const auto shoot = [&](const char* where) {
        if (screenshots.isEmpty())
            return;
        waitFor(100);
        window.grab().save(QStringLiteral("%1-%2.png").arg(screenshots, QLatin1String(where)));
        std::printf("screenshot %s: top row %d, current row %d\n", where, list->rowOfListAt(QPoint(5, 2)),
            list->currentRowOfList());
    };
    shoot("top");
    if (auto* bar = list->findChild<QScrollBar*>(QStringLiteral("WholeListScrollBar"));
        bar && bar->isVisible()) {
        bar->setValue(bar->maximum() / 2);
        shoot("middle");
    }
    list->setFocus();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(list, &end);
    shoot("end");

    // The filter, key by key, as typed.
    field->setFocus();
    QString typed;
    for (const QChar c : filter) {
        typed += c;
        GapRecorder gaps(2);
        resetPeak();
        const double held = statusMiB("VmRSS");
        gaps.start(qPrintable(QStringLiteral("filter \"%1\"").arg(typed)));
        QElapsedTimer key;
        key.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        const double keyMs = double(key.nsecsElapsed()) / 1e6;
        double firstMs = -1;
        while (shown.isUpdating() || firstMs < 0) {
            if (firstMs < 0 && (shown.rowCount() > 0 || !shown.isUpdating()))
                firstMs = double(key.nsecsElapsed()) / 1e6;
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        const double allMs = double(key.nsecsElapsed()) / 1e6;
        gaps.stop();
        std::printf("filter \"%s\": key %.1f ms, first rows %.0f ms, all %d rows %.0f ms, +%.1f MiB held "
                    "(peak +%.1f MiB), longest gap %.1f ms\n",
            qPrintable(typed), keyMs, firstMs, shown.rowCount(), allMs, statusMiB("VmRSS") - held,
            statusMiB("VmHWM") - held, gaps.longest());
    }
    GapRecorder clearing(2);
    clearing.start("clearing the filter");
    field->clear();
    waitUntil([&] { return !shown.isUpdating(); });
    clearing.stop();
    std::printf("filter cleared: longest gap %.1f ms\n", clearing.longest());

    // "Clear List" under the results.
    window.findChild<QPushButton*>(QStringLiteral("PushButton9"))->click();
    waitFor(500);
    std::printf("memory: %.0f MiB before the count, %.0f MiB after it, %.0f MiB after Clear List\n", before,
        afterCount, statusMiB("VmRSS"));
    application.printSlowEvents();
    return 0;
}
