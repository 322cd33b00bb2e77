// Stand-ins for the outside world of the window's commands: a prompter that records every box and
// answers from a script, a file chooser with scripted selections, a clipboard, a URL opener and a
// spreadsheet launcher that record what they were given, and a reader and a folder scan that can hold
// their work until released. Qt Core only, so command tests run without widgets.
#pragma once

#include "documents/DocumentReader.h"
#include "filelist/FolderScanQueue.h"
#include "shell/commands/Clipboard.h"
#include "shell/commands/CommandWindow.h"
#include "shell/commands/FileChooser.h"
#include "shell/commands/Prompter.h"
#include "shell/commands/SpreadsheetLauncher.h"
#include "shell/commands/UrlOpener.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>

namespace lexomira::test {

struct ShownBox {
    QString caption;
    QString text;
    Prompter::Icon icon = Prompter::Icon::None;
    bool question = false;

    bool operator==(const ShownBox&) const = default;
};

class FakePrompter : public Prompter {
public:
    std::vector<ShownBox> shown;
    std::deque<bool> answers; // for questions, in order; Yes when none is left
    std::function<void()> onMessage; // runs while a box is "open"

    void showMessage(const QString& caption, const QString& text, Icon icon) override
    {
        shown.push_back({ caption, text, icon, false });
        if (onMessage)
            onMessage();
    }
    bool askYesNo(const QString& caption, const QString& text) override
    {
        shown.push_back({ caption, text, Icon::None, true });
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QStringList texts() const
    {
        QStringList all;
        for (const ShownBox& box : shown)
            all.append(box.text);
        return all;
    }
};

class FakeFileChooser : public FileChooser {
public:
    std::deque<QStringList> selections; // one per call; cancelled when none is left
    std::deque<QString> saveNames; // one per save dialog; cancelled when none is left
    std::deque<QString> folders; // one per folder dialog; cancelled when none is left
    QString title, filter; // as last asked
    QString startFolder; // as last asked by a folder dialog
    int saveDialogs = 0;

    QString saveFileName(const QString& dialogTitle, const QString& nameFilter) override
    {
        ++saveDialogs;
        title = dialogTitle;
        filter = nameFilter;
        if (saveNames.empty())
            return {};
        QString chosen = saveNames.front();
        saveNames.pop_front();
        return chosen;
    }

    QStringList openFileNames(const QString& dialogTitle, const QString& nameFilter) override
    {
        title = dialogTitle;
        filter = nameFilter;
        if (selections.empty())
            return {};
        QStringList chosen = selections.front();
        selections.pop_front();
        return chosen;
    }
    QString existingDirectory(const QString& dialogTitle, const QString& start) override
    {
        title = dialogTitle;
        startFolder = start;
        if (folders.empty())
            return {};
        QString chosen = folders.front();
        folders.pop_front();
        return chosen;
    }
};

// A clipboard in memory that can refuse a number of attempts first.
class FakeClipboard : public Clipboard {
public:
    std::optional<QString> text; // nothing until set or cleared
    int refusals = 0; // attempts to refuse before the next success
    int clears = 0, sets = 0, attempts = 0;

    bool tryClear() override
    {
        if (refuse())
            return false;
        ++clears;
        text.reset();
        return true;
    }
    bool trySetText(const QString& newText) override
    {
        if (refuse())
            return false;
        ++sets;
        text = newText;
        return true;
    }

private:
    bool refuse()
    {
        ++attempts;
        if (refusals == 0)
            return false;
        --refusals;
        return true;
    }
};

// A spreadsheet application that is there or not; records the workbooks it opened.
class FakeSpreadsheetLauncher : public SpreadsheetLauncher {
public:
    bool installed = true;
    bool opens = true;
    QStringList opened;

    bool hasSpreadsheetApplication() override { return installed; }
    bool openWorkbook(const QString& path) override
    {
        opened.append(path);
        return opens;
    }
};

// Records every address handed to the desktop; answers with `accepts`, or fails when `fails` is set.
class FakeUrlOpener : public UrlOpener {
public:
    std::vector<QUrl> opened;
    bool accepts = true;
    bool fails = false;

    bool openUrl(const QUrl& url) override
    {
        if (fails)
            throw std::runtime_error("The desktop has no file browser");
        opened.push_back(url);
        return accepts;
    }
};

// Work that waits at the gate while it is held: for tests of what the window allows meanwhile. Counts
// the arrivals, so a test can wait until work has begun.
class HoldingGate {
public:
    // Called by the work: counts it, then waits while the gate is held.
    void pass() const
    {
        std::unique_lock lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_held; });
    }
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    // Waits until at least n pieces of work have arrived.
    void waitForArrivals(qsizetype n) const
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_arrived >= n; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable qsizetype m_arrived = 0;
    bool m_held = false;
};

// Serves texts from memory; while held, every read waits until release(). Records the paths read.
class HoldingReader : public DocumentReader {
public:
    QHash<QString, QString> texts;
    bool outsideApplicationRunning = false;
    bool available = true;
    bool outOfMemory = false; // every read fails to allocate

    DocumentText read(const QString& path) const override
    {
        {
            std::lock_guard lock(m_mutex);
            m_read.append(path);
        }
        m_gate.pass();
        if (outOfMemory)
            throw std::bad_alloc();
        const auto it = texts.constFind(path);
        return it == texts.constEnd() ? DocumentText::error(ReadFailure::NotFound)
                                      : DocumentText::success(*it);
    }
    bool isOutsideApplicationRunning() const override { return outsideApplicationRunning; }
    bool isAvailable() const override { return available; }

    void hold() { m_gate.hold(); }
    void release() { m_gate.release(); }
    // Waits until at least n reads have begun.
    void waitForReads(qsizetype n) const { m_gate.waitForArrivals(n); }
    QStringList pathsRead() const
    {
        std::lock_guard lock(m_mutex);
        return m_read;
    }

private:
    HoldingGate m_gate;
    mutable std::mutex m_mutex;
    mutable QStringList m_read;
};

// A folder scan that waits while held, for tests of what the window allows while a scan runs.
class HoldingScanner {
public:
    FolderScanner scanner()
    {
        return [this](const QString& folder, const FolderScanOptions& options) {
            m_gate.pass();
            return scanFolder(folder, options);
        };
    }
    void hold() { m_gate.hold(); }
    void release() { m_gate.release(); }
    void waitForScans(int n) { m_gate.waitForArrivals(n); }

private:
    HoldingGate m_gate;
};

// The window as the commands see it: records the busy pointer's count and how often it was asked for.
struct FakeCommandWindow {
    QString title = QStringLiteral("Lexomira");
    int busy = 0; // begun and not yet ended
    int busyBegun = 0;

    CommandWindow hooks()
    {
        return { [this] { return title; }, [this] { ++busy, ++busyBegun; }, [this] { --busy; },
            [this] { return busy > 0; } };
    }
};

// The event loop of the command tests: a core application, made when first needed.
inline void ensureCoreApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_shell_commands";
        static char* argv[] = { name, nullptr };
        static QCoreApplication application(argc, argv);
    }
}

} // namespace lexomira::test
