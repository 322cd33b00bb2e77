// What the window benchmarks share: stand-ins for the outside world that answer at once, an application
// that times every event it handles, and a wait that keeps the event loop running.
#pragma once

#include "documents/DefaultDocumentReader.h"
#include "shell/MainWindow.h"
#include "shell/SystemClipboard.h"
#include "shell/commands/FileChooser.h"
#include "shell/commands/Prompter.h"
#include "shell/commands/SettingsStore.h"
#include "shell/commands/SpreadsheetLauncher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace lexomira::bench {

class QuietPrompter : public Prompter {
public:
    void showMessage(const QString&, const QString& text, Icon) override
    {
        if (text != QStringLiteral("Done."))
            std::fprintf(stderr, "box: %s\n", qPrintable(text.left(200)));
    }
    bool askYesNo(const QString&, const QString&) override { return true; }
};

// Opens nothing; saves to the one file name it was given and chooses the one folder it was given.
class BenchFileChooser : public FileChooser {
public:
    QString saveName;
    QString folder;
    QStringList openFileNames(const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&) override { return saveName; }
    QString existingDirectory(const QString&, const QString&) override { return folder; }
};

// A spreadsheet application that is there and opens nothing: the benchmark only writes the workbook.
class KeepWorkbooks : public SpreadsheetLauncher {
public:
    QStringList written;
    bool hasSpreadsheetApplication() override { return true; }
    bool openWorkbook(const QString& path) override
    {
        written.append(path);
        return true;
    }
};

// Times every event the application handles; keeps the slowest ones with their receivers.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (ms > 20) {
            m_slow.push_back(
                QStringLiteral("%1 ms: event %2 to %3 %4")
                    .arg(ms, 0, 'f', 1)
                    .arg(int(event->type()))
                    .arg(QLatin1String(receiver->metaObject()->className()), receiver->objectName()));
        }
        return handled;
    }
    void printSlowEvents() const
    {
        for (const QString& line : m_slow)
            std::printf("  slow: %s\n", qPrintable(line));
    }

private:
    int m_depth = 0;
    std::vector<QString> m_slow;
};

void waitFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A window's outside world for a benchmark: settings and temporary files in a folder of their own, the
// default reader, the stand-ins above and the system clipboard.
struct BenchShell {
    QTemporaryDir config;
    SettingsStore settings { config.filePath(QStringLiteral("Varnholt.ini")) };
    std::unique_ptr<DocumentReader> reader = makeDefaultDocumentReader();
    QuietPrompter prompter;
    BenchFileChooser chooser;
    KeepWorkbooks spreadsheets;
    SystemClipboard clipboard;

    ShellServices services()
    {
        ShellServices services;
        services.reader = reader.get();
        services.prompter = &prompter;
        services.fileChooser = &chooser;
        services.settings = &settings;
        services.clipboard = &clipboard;
        services.spreadsheets = &spreadsheets;
        services.temporaryFolder = config.path();
        return services;
    }
};

} // namespace lexomira::bench
