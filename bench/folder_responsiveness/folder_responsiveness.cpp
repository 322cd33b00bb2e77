// Measures the folder command and a folder drop in the real window on a big tree: how long the scan takes,
// and the longest time the user-interface thread could not react meanwhile (a 2 ms timer records the gaps
// between its ticks). Beside it, the time of `find DIR -iname '*.doc*'` on the same tree, in turns.
//
//     folder_responsiveness [--make-tree] [--folders N] [--files F] [--rounds R] DIR
//
// --make-tree first fills DIR (which must not exist) with N folders (default 10,000: 100 folders of 99
// subfolders each, under DIR) of F files each (default 10: Word files, owner files, PDFs, text).
#include "filelist/DocumentListModel.h"
#include "filelist/FolderScan.h"
#include "shell/MainWindow.h"
#include "shell/commands/FileChooser.h"
#include "shell/commands/Prompter.h"
#include "shell/commands/SettingsStore.h"

#include "../GapRecorder.h"
#include "../WindowBench.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace lexomira;

bool makeTree(const QString& root, int folders, int files)
{
    if (QFileInfo::exists(root)) {
        std::fprintf(stderr, "%s exists already\n", qPrintable(root));
        return false;
    }
    static const char* const names[] = { "report.docx", "letter.doc", "minutes.DOCX", "draft.docm",
        "~$report.docx", "scan.pdf", "notes.txt", "budget.xlsx", "memo.doc", "photo.jpg" };
    const int tops = std::max(1, folders / 100);
    int made = 0;
    for (int t = 0; t < tops && made < folders; ++t) {
        const QString top = QStringLiteral("%1/dept-%2").arg(root).arg(t, 3, 10, QChar(u'0'));
        for (int s = 0; s < 100 && made < folders; ++s, ++made) {
            const QString folder
                = s == 0 ? top : QStringLiteral("%1/case-%2").arg(top).arg(s, 2, 10, QChar(u'0'));
            if (!QDir().mkpath(folder))
                return false;
            for (int f = 0; f < files; ++f) {
                // Beyond ten files the names get a number, after the "~$" of an owner file.
                QString name = QLatin1String(names[f % 10]);
                if (f >= 10)
                    name.insert(name.startsWith(u"~$") ? 2 : 0, QString::number(f / 10) + u'-');
                QFile file(folder + u'/' + name);
                if (!file.open(QIODevice::WriteOnly))
                    return false;
            }
        }
    }
    std::printf("made %d folders of %d files in %s\n", made, files, qPrintable(root));
    return true;
}

struct Run {
    qint64 ms = 0;
    qsizetype documents = 0;
    double longestGap = 0;
};

// One folder command (drop = false) or one drop of the folder onto the document list.
Run runWindow(MainWindow& window, const QString& folder, bool drop)
{
    window.documents().clear();
    GapRecorder gaps(2);
    bool ended = false;
    const auto connection = QObject::connect(&window, &MainWindow::folderScanEnded, [&] { ended = true; });
    QElapsedTimer clock;
    gaps.start(drop ? "drop" : "folder command");
    clock.start();
    if (drop) {
        QWidget* viewport = window.findChild<QTableView*>(QStringLiteral("ListView1"))->viewport();
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(folder) });
        QDragEnterEvent enter(QPoint(20, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QDropEvent dropEvent(QPointF(20, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &dropEvent);
    } else {
        window.findChild<QPushButton*>(QStringLiteral("PushButton4"))->click();
    }
    while (!ended)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    Run run;
    run.ms = clock.elapsed();
    QApplication::processEvents(); // the list's first paint with the new rows
    gaps.stop();
    QObject::disconnect(connection);
    run.documents = window.documents().count();
    run.longestGap = gaps.longest();
    return run;
}

// The scan alone, on this thread, as the folder command runs it.
Run runScan(const QString& folder)
{
    QElapsedTimer clock;
    clock.start();
    const FolderScan scan = scanFolder(folder, FolderScanOptions());
    Run run;
    run.ms = clock.elapsed();
    run.documents = scan.documents.size();
    return run;
}

Run runFind(const QString& folder)
{
    QProcess find;
    QElapsedTimer clock;
    clock.start();
    find.start(QStringLiteral("find"), { folder, QStringLiteral("-iname"), QStringLiteral("*.doc*") });
    find.waitForFinished(-1);
    Run run;
    run.ms = clock.elapsed();
    run.documents = find.readAllStandardOutput().count('\n');
    return run;
}

template <class T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    int folders = 10000, files = 10, rounds = 3;
    bool make = false;
    QString root;
    const QStringList args = application.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--make-tree")
            make = true;
        else if (args[i] == u"--folders" && i + 1 < args.size())
            folders = args[++i].toInt();
        else if (args[i] == u"--files" && i + 1 < args.size())
            files = args[++i].toInt();
        else if (args[i] == u"--rounds" && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else
            root = QDir(args[i]).absolutePath();
    }
    if (root.isEmpty()) {
        std::fprintf(stderr,
            "usage: folder_responsiveness [--make-tree] [--folders N] [--files F] [--rounds R] DIR\n");
        return 2;
    }
    if (make && !makeTree(root, folders, files))
        return 1;

    QTemporaryDir config;
    SettingsStore settings(config.filePath(QStringLiteral("Varnholt.ini")));
    bench::QuietPrompter prompter;
    bench::BenchFileChooser chooser;
    chooser.folder = root;
    ShellServices services;
    services.prompter = &prompter;
    services.fileChooser = &chooser;
    services.settings = &settings;
    MainWindow window(services);
    window.startUp();
    window.showCentred();
    QApplication::processEvents();

    runFind(root); // warms the file system's caches for both
    std::vector<qint64> command, dropped, found, scanned;
    std::vector<double> commandGap, dropGap;
    Run lastCommand, lastDrop, lastFind;
    for (int round = 0; round < rounds; ++round) {
        lastFind = runFind(root);
        found.push_back(lastFind.ms);
        const Run scan = runScan(root);
        scanned.push_back(scan.ms);
        lastCommand = runWindow(window, root, false);
        command.push_back(lastCommand.ms);
        commandGap.push_back(lastCommand.longestGap);
        lastDrop = runWindow(window, root, true);
        dropped.push_back(lastDrop.ms);
        dropGap.push_back(lastDrop.longestGap);
        std::printf("round %d: find %lld ms (%lld names), scan alone %lld ms, folder command %lld ms (%lld "
                    "documents, "
                    "longest gap %.1f ms), drop %lld ms (%lld documents, longest gap %.1f ms)\n",
            round + 1, lastFind.ms, qint64(lastFind.documents), scan.ms, lastCommand.ms,
            qint64(lastCommand.documents), lastCommand.longestGap, lastDrop.ms, qint64(lastDrop.documents),
            lastDrop.longestGap);
    }
    std::printf(
        "medians over %d rounds, platform %s:\n", rounds, qPrintable(QGuiApplication::platformName()));
    std::printf("  find -iname '*.doc*'   %6lld ms\n", median(found));
    std::printf("  scan alone (no window) %6lld ms\n", median(scanned));
    std::printf("  folder command         %6lld ms   longest UI-thread gap %.1f ms (worst %.1f ms)\n",
        median(command), median(commandGap), *std::max_element(commandGap.begin(), commandGap.end()));
    std::printf("  drop of the folder     %6lld ms   longest UI-thread gap %.1f ms (worst %.1f ms)\n",
        median(dropped), median(dropGap), *std::max_element(dropGap.begin(), dropGap.end()));
    return 0;
}
