// The results list's range and occurrence commands: the header menu's "Range" column (stored as
// "ShowRange"), the "Minimum range" box (stored as "MinimumRange", 1 shown as "off"), and "Show
// occurrences" (context menu or Enter) opening the selected phrase's occurrences in context.
#pragma once

#include <QObject>

class QSpinBox;
class QTableView;
class QWidget;

namespace lexomira {

struct CountOptions;
class ResultsModel;
class SettingsStore;

class RangeAndOccurrences : public QObject {
    Q_OBJECT

public:
    // Adds the commands to the results list and the "Minimum range" box to strip, both set from the
    // settings.
    RangeAndOccurrences(
        QTableView& resultsList, ResultsModel& results, SettingsStore& settings, QWidget& strip);

    // A run counts each phrase's range, so that the column can be shown at any time, and keeps the
    // phrases met in at least the minimum range.
    void applyTo(CountOptions& options) const;
    // Opens the occurrences of the current row's phrase in a window of their own.
    void showOccurrences();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRange(bool shown);

    QTableView& m_resultsList;
    ResultsModel& m_results;
    SettingsStore& m_settings;
    QSpinBox* m_minimumRange;
};

} // namespace lexomira
