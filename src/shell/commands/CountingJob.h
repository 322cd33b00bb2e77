// A counting run off the user-interface thread: countPhrases on a thread of its own, its result handed
// back to the window through a queued call.
#pragma once

#include "counting/CountingRun.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace lexomira {

class SettingsStore;

// The memory a count from the window may hold: the setting "MemoryLimit" ("512M", "2G" ...), or 60% of
// the machine's memory when it is absent or not a size.
std::uint64_t memoryLimitSetting(const SettingsStore& settings);

struct CountingOutcome {
    CountResult result;
    std::optional<QString> failure; // the count itself failed (out of memory ...)
};

class CountingJob {
public:
    using Finished = std::function<void(std::shared_ptr<CountingOutcome>)>;
    using Progress = std::function<void(const CountProgress&)>;

    CountingJob() = default;
    CountingJob(const CountingJob&) = delete;
    CountingJob& operator=(const CountingJob&) = delete;
    ~CountingJob();

    // Starts counting; finished runs later on receiver's thread, unless receiver is deleted first.
    // The receiver must own the job (its destruction waits for the thread) and the reader outlive it.
    void start(std::vector<QString> paths, CountOptions options, const DocumentReader& reader,
        QObject* receiver, Finished finished);
    // Runs on the receiver's thread as a run goes on, with its latest state; reports that come faster
    // than the receiver takes them are merged.
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // Asks the run to stop after the documents being read now.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    // Waits for the thread to end.
    void wait();
    // Waits at most `timeout` for the thread to end; false when it still runs.
    bool waitFor(std::chrono::milliseconds timeout);

private:
    void report(QObject* receiver, const std::function<void(CountProgress&)>& change);

    Progress m_progress;
    std::mutex m_progressMutex;
    CountProgress m_latest;
    bool m_reportWaiting = false;
    std::thread m_thread;
    std::atomic<bool> m_cancelled { false };
    std::atomic<bool> m_threadDone { true };
};

} // namespace lexomira
