// One piece of work on a thread of its own, with a follow-up run on the receiver's thread when it is
// done: for long commands that must not freeze the window.
#pragma once

#include <QObject>

#include <functional>
#include <thread>

namespace lexomira {

class BackgroundTask {
public:
    BackgroundTask() = default;
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;
    ~BackgroundTask() { wait(); }

    // Runs work on a new thread, then finished on receiver's thread (dropped if the receiver is deleted
    // first). The receiver must own the task, whose destruction waits for the thread.
    void start(std::function<void()> work, QObject* receiver, std::function<void()> finished);
    // True from start until finished has run.
    bool isRunning() const { return m_running; }
    void wait();

private:
    std::thread m_thread;
    bool m_running = false;
};

} // namespace lexomira
