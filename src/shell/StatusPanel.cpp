/*
 * Uses one bar and one line to show a count's progress, then the last count's summary, or an
 * export's progress. A run goes from runStarted() through showProgress() or showPhase() and
 * stopRequested() to runEnded(). While it runs, the half-second tick redraws the line from the
 * last CountProgress so the elapsed time keeps going, and summary and export updates are held
 * back. After a run the line shows the summary, joined with the shown-rows text; an export takes
 * the line over and gives it back on an empty text.
 */
#include "shell/StatusPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace lexomira {

StatusPanel::StatusPanel(QWidget* parent)
    : QWidget(parent)
    , m_bar(new QProgressBar(this))
    , m_line(new QLabel(this))
    , m_stop(new QPushButton(QStringLiteral("Stop"), this))
    , m_filter(new QLineEdit(this))
    , m_listControls(new QHBoxLayout)
    , m_countControls(new QHBoxLayout)
{
    setObjectName(QStringLiteral("StatusPanel"));
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    m_bar->setFixedWidth(120);
    m_bar->setTextVisible(false);
    // A range of 0 to 1 at 0 shows an empty bar; a 0-to-0 range would show the busy indicator
    // instead.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_line->setObjectName(QStringLiteral("StatusLine"));
    m_line->setTextFormat(Qt::PlainText);
    m_stop->setObjectName(QStringLiteral("StopButton"));
    m_stop->setToolTip(QStringLiteral("Stop counting (Esc)"));
    m_stop->setAutoDefault(false);
    m_stop->setEnabled(false);
    m_filter->setObjectName(QStringLiteral("FilterField"));
    m_filter->setPlaceholderText(QStringLiteral("Filter phrases"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setToolTip(QStringLiteral("Shows only the phrases that hold this text"));

    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(m_bar);
    progressRow->addWidget(m_line, 1);
    progressRow->addWidget(m_stop);
    m_listControls->addWidget(m_filter, 1);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    rows->addLayout(progressRow);
    rows->addLayout(m_listControls);
    rows->addLayout(m_countControls);

    connect(m_stop, &QPushButton::clicked, this, &StatusPanel::stopClicked);
    m_tick.setInterval(500);
    connect(&m_tick, &QTimer::timeout, this, &StatusPanel::showLine);
}

void StatusPanel::runStarted(std::size_t documents)
{
    m_running = true;
    m_stopping = false;
    // Each run starts in the Reading phase with no documents read.
    m_progress = CountProgress { CountPhase::Reading, 0, documents };
    m_clock.start();
    m_tick.start();
    m_stop->setEnabled(true);
    showLine();
}

void StatusPanel::showProgress(CountProgress progress)
{
    // Progress that comes in after the run has ended is dropped.
    if (!m_running)
        return;
    // Once a stop is asked for, every later report shows the Stopping phase, whatever phase the
    // counter gives.
    if (m_stopping)
        progress.phase = CountPhase::Stopping;
    m_progress = progress;
    showLine();
}

void StatusPanel::showPhase(CountPhase phase)
{
    CountProgress progress = m_progress;
    progress.phase = phase;
    showProgress(progress);
}

void StatusPanel::stopRequested()
{
    if (!m_running || m_stopping)
        return;
    m_stopping = true;
    m_stop->setEnabled(false);
    // Redraws at once so the Stopping phase shows before the next report.
    showProgress(m_progress);
}

void StatusPanel::runEnded(bool stopped, const QString& summary)
{
    m_running = false;
    m_tick.stop();
    m_stop->setEnabled(false);
    m_bar->setRange(0, 1);
    // A full bar for a run that finished, an empty one for a stopped run.
    m_bar->setValue(stopped ? 0 : 1);
    m_summary = summary;
    if (!m_progress.note.isEmpty())
        m_summary += QStringLiteral(". ") + m_progress.note; // still worth knowing for the next count
    showSummary();
}

void StatusPanel::showShownRows(const QString& shown)
{
    m_shownRows = shown;
    if (!m_running)
        showSummary();
}

void StatusPanel::showSummary()
{
    // The shown-rows text is added only after a summary, as in "…; 12 of 30 shown".
    const QString line = m_shownRows.isEmpty() || m_summary.isEmpty()
        ? m_summary
        : m_summary + QStringLiteral("; ") + m_shownRows;
    m_line->setText(line);
    // A narrow window cuts the line off; its tip shows it whole.
    m_line->setToolTip(line);
}

void StatusPanel::showExportProgress(const QString& text, int percent)
{
    // Export progress is ignored while a count runs, so the run's line is not overwritten.
    if (m_running)
        return;
    if (text.isEmpty()) {
        // An empty text restores the line only if an export was showing, and then shows a full
        // bar.
        if (std::exchange(m_showingExport, false)) {
            m_line->setText(m_lineBeforeExport);
            m_bar->setRange(0, 1);
            m_bar->setValue(1);
        }
        return;
    }
    // Only the first report of an export saves the line, so later reports don't save the export's
    // own text.
    if (!std::exchange(m_showingExport, true))
        m_lineBeforeExport = m_line->text();
    m_bar->setRange(0, 100);
    m_bar->setValue(std::clamp(percent, 0, 100));
    m_line->setText(text);
}

void StatusPanel::showLine()
{
    if (!m_running)
        return;
    // Reading fills the bar document by document, counting and sorting range by range of first words;
    // where a phase cannot say how far it is, the bar only shows that it works.
    const bool reading = m_progress.phase == CountPhase::Reading || m_progress.phase == CountPhase::Stopping;
    if (reading) {
        // QProgressBar takes int, so the total is capped at INT_MAX and kept at least 1: a run
        // over 0 documents shows an empty 0-to-1 bar, not a busy one.
        m_bar->setRange(0, int(std::clamp<std::size_t>(m_progress.total, 1, INT_MAX)));
        m_bar->setValue(int(std::min<std::size_t>(m_progress.done, INT_MAX)));
    } else if (m_progress.ranges > 0) {
        m_bar->setRange(0, int(std::min<std::size_t>(m_progress.ranges, INT_MAX)));
        // Ranges done is capped at the number of ranges, so the bar never goes past full.
        m_bar->setValue(int(std::min(m_progress.rangesDone, m_progress.ranges)));
    } else {
        // A 0-to-0 range makes the bar show only that it is busy.
        m_bar->setRange(0, 0);
    }
    const QString line = describeProgress(m_progress, m_clock.elapsed());
    m_line->setText(line);
    m_line->setToolTip(line);
}

} // namespace lexomira
