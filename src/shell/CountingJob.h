// A counting run off the user-interface thread: countPhrases on a thread of its own, its result handed
// back to the window through a queued call.
#pragma once

#include "counting/CountingRun.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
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

    CountingJob() = default;
    CountingJob(const CountingJob&) = delete;
    CountingJob& operator=(const CountingJob&) = delete;
    ~CountingJob();

    // Starts counting; finished runs later on receiver's thread, unless receiver is deleted first.
    // The receiver must own the job (its destruction waits for the thread) and the reader outlive it.
    void start(std::vector<QString> paths, CountOptions options, const DocumentReader& reader,
        QObject* receiver, Finished finished);
    // Asks the run to stop after the documents being read now.
    void cancel() { m_cancelled = true; }
    // Waits for the thread to end.
    void wait();

private:
    std::thread m_thread;
    std::atomic<bool> m_cancelled { false };
};

} // namespace lexomira
