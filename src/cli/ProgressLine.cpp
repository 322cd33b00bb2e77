/*
 * Keeps one progress line on the error stream, rewritten in place by erasing it with a carriage
 * return and clear-to-end-of-line before each draw. A mutex lets reading threads report while
 * messages are printed. Every report updates the shared CountProgress and redraws; print erases
 * the line, writes its text and draws the line again below it.
 */
#include "cli/ProgressLine.h"

namespace lexomira {
namespace {

void write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

constexpr const char* eraseLine = "\r\033[K";

} // namespace

ProgressLine::ProgressLine(std::FILE* err, bool shown, std::size_t documents)
    : m_err(err)
    , m_shown(shown)
    , m_progress { CountPhase::Reading, 0, documents }
{
    m_clock.start();
}

void ProgressLine::enter(CountPhase phase)
{
    std::lock_guard lock(m_mutex);
    m_progress.phase = phase;
    draw(true);
}

void ProgressLine::documentDone(std::size_t done)
{
    std::lock_guard lock(m_mutex);
    m_progress.done = done;
    // The last document forces a draw, so the final count shows even within 100 ms of the previous
    // one.
    draw(done == m_progress.total);
}

void ProgressLine::print(const QString& text)
{
    std::lock_guard lock(m_mutex);
    if (m_drawn)
        std::fputs(eraseLine, m_err);
    write(m_err, text);
    if (m_drawn)
        draw(true);
}

void ProgressLine::clear()
{
    std::lock_guard lock(m_mutex);
    if (m_drawn)
        std::fputs(eraseLine, m_err);
    m_drawn = false;
    std::fflush(m_err);
}

void ProgressLine::draw(bool force)
{
    if (!m_shown)
        return;
    // A few times a second is enough for the eye, however fast the documents go.
    const qint64 now = m_clock.elapsed();
    // Unforced redraws come at most every 100 ms; m_drawnAt of -1 means nothing was drawn yet, so
    // the first report always draws.
    if (!force && m_drawnAt >= 0 && now - m_drawnAt < 100)
        return;
    m_drawnAt = now;
    std::fputs(eraseLine, m_err);
    write(m_err, describeProgress(m_progress, now));
    std::fflush(m_err);
    m_drawn = true;
}

} // namespace lexomira
