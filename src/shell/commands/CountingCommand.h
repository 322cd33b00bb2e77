// The counting command: the checks before a count (a second start, the word processor left open, no
// documents, no lengths), the count itself off the user-interface thread, and its end: failures reported,
// a stopped run listing nothing, the rows filled in their final order and "Done.".
#pragma once

#include "counting/CountProgress.h"
#include "shell/commands/CommandWindow.h"
#include "shell/commands/CountingJob.h"
#include "shell/commands/RunSummary.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <memory>

namespace lexomira {

class DocumentListModel;
class DocumentReader;
class PhraseLengthChoice;
class Prompter;
class ResultsModel;
class SettingsStore;

// How a run shows itself beyond the busy pointer: the status panel's progress, the options the window's
// own controls add, and the pointer shown while the typed lengths are read.
struct CountingDisplay {
    std::function<void(std::size_t documents)> runStarted;
    std::function<void(const CountProgress&)> showProgress;
    std::function<void(CountPhase)> showPhase;
    std::function<void()> stopRequested;
    std::function<void(const RunSummary&)> runEnded;
    std::function<void(CountOptions&)> addOptions;
    // Outside the busy count: the typed lengths are read under the busy pointer, and a run that has none
    // gives the default pointer back.
    std::function<void()> showBusyPointer;
    std::function<void()> showDefaultPointer;
};

class CountingCommand : public QObject {
    Q_OBJECT

public:
    struct Services {
        const DocumentReader* reader = nullptr;
        Prompter* prompter = nullptr;
        SettingsStore* settings = nullptr;
    };

    CountingCommand(Services services, const DocumentListModel& documents, const PhraseLengthChoice& lengths,
        ResultsModel& results, CommandWindow window, CountingDisplay display, QObject* parent = nullptr);
    // Stops a run and waits for its thread.
    ~CountingCommand() override;

    // Ignored while a run is in progress.
    void startCounting();
    // The same run, listing the passages of at least minimumWords words the documents share instead of
    // the phrases of the chosen lengths (which it does not ask for).
    void listSharedPassages(std::uint32_t minimumWords);
    // Asks a running count to stop after the documents being read; the run then lists nothing.
    void stopCounting();
    // The window closes: the run stops, and its end neither reports nor fills anything.
    void close();
    // Waits at most `timeout` for a run's thread to end; false when it still runs.
    bool waitForRunToEnd(std::chrono::milliseconds timeout) { return m_job.waitFor(timeout); }

Q_SIGNALS:
    // A run has ended (after "Done." or after it stopped early).
    void countingEnded();

private:
    // True to go on: the reader's outside application is not running, or the user goes on anyway.
    bool askToProceedIfWordOpen();
    // Starts a count, or with passageMinimumWords above 0 a listing of shared passages.
    void start(std::uint32_t passageMinimumWords);
    void finishCounting(const std::shared_ptr<CountingOutcome>& outcome);
    void endCounting();
    void message(const QString& text);

    Services m_services;
    const DocumentListModel& m_documents;
    const PhraseLengthChoice& m_lengths;
    ResultsModel& m_results;
    CommandWindow m_window;
    CountingDisplay m_display;
    bool m_inProgress = false;
    bool m_running = false; // from the start of the count to its end, while Stop can act
    bool m_closing = false;
    QElapsedTimer m_clock; // the run's time, from its start
    std::size_t m_runDocuments = 0; // listed when the run started
    bool m_listingPassages = false; // the run lists shared passages
    CountingJob m_job;
};

} // namespace lexomira
