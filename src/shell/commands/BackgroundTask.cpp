/*
 * Runs one job on its own thread. start joins the previous thread first, and the queued follow-up
 * joins it again before clearing m_running.
 */
#include "shell/commands/BackgroundTask.h"

#include <QMetaObject>

namespace lexomira {

void BackgroundTask::start(std::function<void()> work, QObject* receiver, std::function<void()> finished)
{
    wait();
    m_running = true;
    m_thread = std::thread([this, work = std::move(work), receiver, finished = std::move(finished)] {
        work();
        QMetaObject::invokeMethod(
            receiver,
            [this, finished] {
                wait();
                m_running = false;
                finished();
            },
            Qt::QueuedConnection);
    });
}

void BackgroundTask::wait()
{
    // A thread cannot join itself, so a wait made from the worker thread returns without joining.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

} // namespace lexomira
