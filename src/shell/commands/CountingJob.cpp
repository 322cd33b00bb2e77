/*
 * Runs countPhrases on a worker thread and reaches the receiver's thread only through queued
 * calls. Progress goes through m_latest under m_progressMutex, with at most one delivery pending.
 * The outcome goes through the finished call, with any exception turned into failure text.
 * m_threadDone lets waitFor poll instead of blocking on join.
 */
#include "shell/commands/CountingJob.h"

#include "counting/MemoryBudget.h"
#include "shell/commands/SettingsStore.h"

#include <QMetaObject>

#include <algorithm>
#include <new>
#include <utility>

namespace lexomira {

std::uint64_t memoryLimitSetting(const SettingsStore& settings)
{
    // A missing or unparsable setting falls back to the default budget.
    return parseMemorySize(settings.read(QStringLiteral("MemoryLimit"))).value_or(defaultMemoryBudget());
}

CountingJob::~CountingJob()
{
    cancel();
    wait();
}

void CountingJob::start(std::vector<QString> paths, CountOptions options, const DocumentReader& reader,
    QObject* receiver, Finished finished)
{
    // Joining first means no earlier thread still reads the flags and progress reset below.
    wait();
    m_cancelled = false;
    m_threadDone = false;
    {
        std::lock_guard lock(m_progressMutex);
        // Reset to reading with 0 of paths.size() done, so the first merged report builds on this
        // run's state rather than the last run's.
        m_latest = CountProgress { CountPhase::Reading, 0, paths.size() };
    }
    // reader is captured by reference and must outlive the thread; paths and options are moved in.
    m_thread = std::thread([this, paths = std::move(paths), options = std::move(options), &reader, receiver,
                               finished = std::move(finished)] {
        auto outcome = std::make_shared<CountingOutcome>();
        try {
            CountCallbacks callbacks;
            callbacks.cancelled = [this] { return m_cancelled.load(); };
            if (m_progress) {
                callbacks.progress = [this, receiver](std::size_t done, std::size_t total, const QString&) {
                    report(receiver, [&](CountProgress& progress) {
                        progress.done = done;
                        progress.total = total;
                    });
                };
                callbacks.phase = [this, receiver](CountPhase phase) {
                    report(receiver, [&](CountProgress& progress) {
                        progress.phase = phase;
                        // A new phase or pass zeroes the range counts, so the display does not
                        // keep the previous stage's ranges.
                        progress.rangesDone = progress.ranges = 0;
                    });
                };
                callbacks.rangesDone = [this, receiver](std::size_t done, std::size_t ranges) {
                    report(receiver, [&](CountProgress& progress) {
                        progress.rangesDone = done;
                        progress.ranges = ranges;
                    });
                };
                callbacks.countingPass = [this, receiver](const CountingPass& pass) {
                    report(receiver, [&](CountProgress& progress) {
                        progress.pass = pass.pass;
                        progress.passes = pass.passes;
                        progress.rangesDone = progress.ranges = 0;
                    });
                };
                callbacks.memoryLimitTooSmall
                    = [this, receiver, limit = options.memoryLimit](std::uint64_t held) {
                          report(receiver, [&](CountProgress& progress) {
                              progress.note = describeMemoryLimitTooSmall(limit, held);
                          });
                      };
            }
            outcome->result = countPhrases(paths, options, reader, callbacks);
        } catch (const std::bad_alloc&) {
            outcome->result = CountResult();
            outcome->failure = QStringLiteral(
                "Out of memory: the count needed more memory than the system gave it "
                "(its memory limit was %1). Set a lower limit in the box \"Memory:\", such as %2M "
                "(stored as MemoryLimit=%2M), so that it counts in passes within it, "
                "or count fewer documents at a time.")
                                   .arg(describeMemorySize(options.memoryLimit))
                                   .arg(std::max<std::uint64_t>(options.memoryLimit / 2 >> 20, 1));
        } catch (const std::exception& e) {
            outcome->result = CountResult();
            outcome->failure = QString::fromLocal8Bit(e.what());
        }
        // Posted to the receiver's thread; dropped with the receiver if it is deleted first. The receiver
        // owns this job, whose destructor waits for the thread, so it is alive here.
        QMetaObject::invokeMethod(
            receiver, [finished, outcome] { finished(outcome); }, Qt::QueuedConnection);
        // Set after the post, so when waitFor sees it, the outcome is already queued and only the
        // thread's return is left to join.
        m_threadDone = true;
    });
}

void CountingJob::report(QObject* receiver, const std::function<void(CountProgress&)>& change)
{
    std::lock_guard lock(m_progressMutex);
    change(m_latest);
    // While a delivery is already queued, only m_latest changes; that pending delivery reads the
    // newest state, so fast reports merge into one.
    if (std::exchange(m_reportWaiting, true))
        return;
    // Like the finished call: dropped with the receiver, which owns this job.
    QMetaObject::invokeMethod(
        receiver,
        [this] {
            CountProgress latest;
            {
                std::lock_guard lock(m_progressMutex);
                // Copied, and the flag cleared, under the lock; the handler then runs outside it,
                // so the worker's reports are not held up by the display.
                latest = m_latest;
                m_reportWaiting = false;
            }
            m_progress(latest);
        },
        Qt::QueuedConnection);
}

bool CountingJob::waitFor(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Polls every 10 ms because join cannot be given a timeout.
    while (!m_threadDone && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!m_threadDone)
        return false;
    wait();
    return true;
}

void CountingJob::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace lexomira
