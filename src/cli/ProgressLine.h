// lexomira-count's progress on a terminal: one line on standard error, rewritten in place, saying what
// the window's status line says. Silent when standard error is not a terminal.
#pragma once

#include "counting/CountProgress.h"

#include <QElapsedTimer>

#include <cstdio>
#include <mutex>

namespace lexomira {

class ProgressLine {
public:
    ProgressLine(std::FILE* err, bool shown, std::size_t documents);

    void enter(CountPhase phase);
    void documentDone(std::size_t done);
    // Prints a message on a line of its own (always, also when the progress is not shown).
    void print(const QString& text);
    // Takes the progress line away.
    void clear();

private:
    void draw(bool force);

    std::FILE* m_err;
    bool m_shown;
    CountProgress m_progress;
    QElapsedTimer m_clock;
    qint64 m_drawnAt = -1;
    bool m_drawn = false;
    std::mutex m_mutex;
};

} // namespace lexomira
