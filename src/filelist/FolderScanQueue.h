// Folder scans off the user-interface thread: the folder command and dropped folders ask for a scan, one
// worker thread runs the scans one after another, and each outcome comes back on the asker's thread in
// the order the scans were asked for, so the documents of one request stay together.
#pragma once

#include "filelist/FolderScan.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace lexomira {

// The scan a request runs for each folder; scanFolder unless a test hands in its own.
using FolderScanner = std::function<FolderScan(const QString& folder, const FolderScanOptions& options)>;

struct ScanRequest {
    QStringList paths; // folders to scan, in order
    QString pattern = QString::fromUtf16(kWordFilePattern);
    bool filesAsGiven = false; // a path that is not a folder is taken unchanged (a drop)
    QStringList refused; // paths named among the listing failures without a scan ("<path>: <reason>")
};

struct ScanOutcome {
    QStringList documents; // in request order
    QStringList listingFailures; // see FolderScan::listingFailures
    std::optional<QString> failure; // the scan itself failed (out of memory ...): what was found is kept
};

class FolderScanQueue {
public:
    using Finished = std::function<void(ScanOutcome& outcome)>;

    explicit FolderScanQueue(FolderScanner scanner = {});
    FolderScanQueue(const FolderScanQueue&) = delete;
    FolderScanQueue& operator=(const FolderScanQueue&) = delete;
    // Stops the running scan and waits for the worker.
    ~FolderScanQueue();

    // Queues a request; finished runs later on receiver's thread, after the outcomes of all earlier
    // requests, unless receiver is deleted first. The receiver must own the queue.
    void enqueue(ScanRequest request, QObject* receiver, Finished finished);
    // Makes the running and the waiting scans stop at their next folder; their outcomes still arrive.
    void cancel() { m_cancelled = true; }

private:
    struct Pending {
        ScanRequest request;
        QObject* receiver;
        Finished finished;
    };

    void work();
    ScanOutcome run(const ScanRequest& request) const;

    FolderScanner m_scanner;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Pending> m_pending;
    bool m_stopping = false;
    std::atomic<bool> m_cancelled { false };
    std::thread m_thread;
};

} // namespace lexomira
