/*
 * Runs folder scans one request at a time on a single worker thread, which the first enqueue
 * starts, and posts each outcome back to its receiver's thread. enqueue and the worker share the
 * pending queue under m_mutex and wake each other through m_wake. The destructor cancels, sets
 * m_stopping and joins, so any requests still pending are never run.
 */
#include "filelist/FolderScanQueue.h"

#include <QFileInfo>
#include <QMetaObject>

#include <exception>
#include <new>

namespace lexomira {

FolderScanQueue::FolderScanQueue(FolderScanner scanner)
    : m_scanner(scanner ? std::move(scanner) : FolderScanner(scanFolder))
{
}

FolderScanQueue::~FolderScanQueue()
{
    cancel();
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void FolderScanQueue::enqueue(ScanRequest request, QObject* receiver, Finished finished)
{
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back({ std::move(request), receiver, std::move(finished) });
        if (!m_thread.joinable())
            m_thread = std::thread([this] { work(); });
    }
    m_wake.notify_all();
}

void FolderScanQueue::work()
{
    for (;;) {
        Pending next;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
            // m_stopping is checked before the queue, so once it is set no pending request runs.
            if (m_stopping)
                return;
            next = std::move(m_pending.front());
            m_pending.pop_front();
        }
        auto outcome = std::make_shared<ScanOutcome>(run(next.request));
        // Queued calls to one receiver arrive in the order they were posted. The receiver owns this
        // queue, whose destructor waits for this thread, so it is alive here.
        QMetaObject::invokeMethod(
            next.receiver, [finished = std::move(next.finished), outcome] { finished(*outcome); },
            Qt::QueuedConnection);
    }
}

ScanOutcome FolderScanQueue::run(const ScanRequest& request) const
{
    ScanOutcome outcome;
    FolderScanOptions options;
    options.pattern = request.pattern;
    options.cancelled = &m_cancelled;
    // The request's refused entries start the outcome's listingFailures.
    outcome.listingFailures = request.refused;
    try {
        for (const QString& path : request.paths) {
            if (request.filesAsGiven && !isDirectory(path)) {
                // A dropped owner, lock or AppleDouble file is left out as a scan would leave it out.
                if (!isNeverADocument(QFileInfo(path).fileName()))
                    outcome.documents.append(path);
                continue;
            }
            // Only documents and listingFailures are kept; the scan's other problems are not
            // passed on.
            const FolderScan scan = m_scanner(path, options);
            outcome.documents += scan.documents;
            outcome.listingFailures += scan.listingFailures;
        }
    } catch (const std::bad_alloc&) {
        // Documents found before the exception stay in the outcome beside the failure text.
        outcome.failure = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        outcome.failure = QString::fromLocal8Bit(e.what());
    }
    return outcome;
}

} // namespace lexomira
