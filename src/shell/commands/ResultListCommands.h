// The commands that take rows from the results list: clearing it, allowed also while a long command runs
// (each export writes a copy of the rows taken when it started), and removing one row as the list shows
// it, refused then.
#pragma once

#include "shell/commands/CommandWindow.h"

#include <QObject>

namespace lexomira {

class Prompter;
class ResultsModel;
class ShownResultsModel;

class ResultListCommands : public QObject {
    Q_OBJECT

public:
    ResultListCommands(Prompter& prompter, ResultsModel& results, ShownResultsModel& shown,
        CommandWindow window, QObject* parent = nullptr);

    void clearResults();
    // Removes a row of the list as shown (filtered, sorted); nothing for -1, and nothing while busy.
    void removeResult(int shownRow);

private:
    Prompter& m_prompter;
    ResultsModel& m_results;
    ShownResultsModel& m_shown;
    CommandWindow m_window;
};

} // namespace lexomira
