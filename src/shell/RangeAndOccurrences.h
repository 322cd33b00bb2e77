// The results list's range and occurrence commands: the header menu's "Range" column (stored as
// "ShowRange"), the "Minimum range" box (stored as "MinimumRange", 1 shown as "off"), and "Show
// occurrences" (context menu or Enter) opening the selected phrase's occurrences in context.
#pragma once

#include "shell/OccurrencesDialog.h"

#include <QObject>

class QHBoxLayout;
class QSpinBox;
class QTableView;

namespace lexomira {

struct CountOptions;
class HeaderMenu;
class ReportListView;
class ResultsModel;
class SettingsStore;
class ShownResultsModel;

class RangeAndOccurrences : public QObject {
    Q_OBJECT

public:
    // Adds the commands to the results list and its header menu, and the "Minimum range" box to the
    // list's controls, all set from the settings. The list shows the results through shown.
    RangeAndOccurrences(ReportListView& resultsList, ResultsModel& results, ShownResultsModel& shown,
        SettingsStore& settings, HeaderMenu& headerMenu, QHBoxLayout& listControls);

    // A run counts each phrase's range, so that the column can be shown at any time, and keeps the
    // phrases met in at least the minimum range.
    void applyTo(CountOptions& options) const;
    // Opens the occurrences of the current row's phrase in a window of their own, which saves its lines
    // through services.
    void showOccurrences();
    void setOccurrencesServices(OccurrencesServices services) { m_occurrencesServices = std::move(services); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRange(bool shown);

    ReportListView& m_resultsList;
    ResultsModel& m_results;
    ShownResultsModel& m_shown;
    SettingsStore& m_settings;
    QSpinBox* m_minimumRange;
    OccurrencesServices m_occurrencesServices;
};

} // namespace lexomira
