// The strip below the window's original layout: a counting run's progress (bar, status line with the
// phase, the documents read and the time taken) with its Stop button, and under it the results list's
// own controls, starting with the filter field. Further list controls are appended to listControls(),
// and the controls of the count's optional rules to countControls(), a third row.
#pragma once

#include "counting/CountProgress.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace lexomira {

class StatusPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 90; // in pixels: three rows of controls

    explicit StatusPanel(QWidget* parent = nullptr);

    // The row of the results list's controls, left to right.
    QHBoxLayout* listControls() const { return m_listControls; }
    QLineEdit* filterField() const { return m_filter; }
    QHBoxLayout* countControls() const { return m_countControls; }

    // A run begins: the clock starts and Stop can be pressed.
    void runStarted(std::size_t documents);
    void showProgress(CountProgress progress);
    void showPhase(CountPhase phase);
    // A stop was asked for; the run still finishes the documents being read.
    void stopRequested();
    // The run has ended; summary says what it found.
    void runEnded(bool stopped, const QString& summary);
    // How many rows the list shows, after the summary ("12 of 30 shown"); empty when it shows them all.
    void showShownRows(const QString& shown);
    // An export's progress ("Writing the workbook: 40%") in the bar and the line while no count runs; an
    // empty text gives the line back what it said before.
    void showExportProgress(const QString& text, int percent);
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void stopClicked();

private:
    void showLine();
    void showSummary();

    QProgressBar* m_bar;
    QLabel* m_line;
    QString m_lineBeforeExport; // what the line said when an export's progress took it over
    bool m_showingExport = false;
    QPushButton* m_stop;
    QLineEdit* m_filter;
    QHBoxLayout* m_listControls;
    QHBoxLayout* m_countControls;
    QElapsedTimer m_clock;
    QTimer m_tick; // the elapsed time goes on while a phase reports nothing
    CountProgress m_progress;
    QString m_summary;
    QString m_shownRows;
    bool m_running = false;
    bool m_stopping = false;
};

} // namespace lexomira
