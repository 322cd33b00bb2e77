/*
 * Two list commands. Clearing empties the whole results model inside reporting step 100; removing
 * deletes one row by its position in the shown, filtered view.
 */
#include "shell/commands/ResultListCommands.h"

#include "results/ResultsModel.h"
#include "results/ShownResultsModel.h"
#include "shell/commands/ErrorReport.h"

namespace lexomira {

ResultListCommands::ResultListCommands(Prompter& prompter, ResultsModel& results, ShownResultsModel& shown,
    CommandWindow window, QObject* parent)
    : QObject(parent)
    , m_prompter(prompter)
    , m_results(results)
    , m_shown(shown)
    , m_window(std::move(window))
{
}

void ResultListCommands::clearResults()
{
    ReportingProcedure procedure(m_prompter, formLocation("PushButton9_Click"));
    procedure.step(100, [&] { m_results.clear(); });
}

void ResultListCommands::removeResult(int shownRow)
{
    // The removal is ignored while the window is busy and for a row index outside the shown list.
    if (!m_window.isBusy() && shownRow >= 0 && shownRow < m_shown.rowCount())
        m_shown.removeRows(shownRow, 1);
}

} // namespace lexomira
