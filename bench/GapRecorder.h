// The gaps between the ticks of a fast timer on the user-interface thread, kept per phase of a
// measurement: the longest gap is the longest time the window could not react.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

class GapRecorder {
public:
    explicit GapRecorder(int tickMs)
    {
        m_timer.setInterval(tickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start(const char* phase)
    {
        m_phase = phase;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void setPhase(const char* phase)
    {
        tick();
        m_phase = phase;
    }
    // Leaves out the time until resume(), e.g. work of the benchmark itself.
    void pause()
    {
        tick();
        m_timer.stop();
    }
    void resume()
    {
        m_last = double(m_clock.nsecsElapsed()) / 1e6;
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    double longest() const
    {
        double longest = 0;
        for (const auto& [phase, gap] : m_longest)
            longest = std::max(longest, gap);
        return longest;
    }
    void print() const
    {
        double longest = 0;
        for (const auto& [phase, gap] : m_longest) {
            std::printf("  %-34s longest gap %8.1f ms\n", phase.c_str(), gap);
            longest = std::max(longest, gap);
        }
        std::printf("longest UI-thread block: %.1f ms (tick interval %d ms)\n", longest, m_timer.interval());
    }

private:
    void tick()
    {
        const double now = double(m_clock.nsecsElapsed()) / 1e6;
        double& longest = m_longest[m_phase];
        longest = std::max(longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    std::string m_phase;
    std::map<std::string, double> m_longest;
};
