/*
 * Adds the range features to the results list: a checkable Range entry in the header menu, a Show
 * occurrences action that Enter also triggers, and a Min. range box among the list controls.
 * Whether the range column shows goes to ResultsModel and is stored as "ShowRange". The minimum
 * range is stored as "MinimumRange" and read by applyTo, which also sets ranges on every count.
 * Show occurrences maps the current shown row back to the table row and opens an OccurrencesDialog
 * on that phrase. Because it is parented to the list, this object lives as long as the list.
 */
#include "shell/RangeAndOccurrences.h"

#include "counting/Concordance.h"
#include "counting/CountingRun.h"
#include "results/ResultsModel.h"
#include "results/ShownResultsModel.h"
#include "shell/HeaderMenu.h"
#include "shell/OccurrencesDialog.h"
#include "shell/ReportListView.h"
#include "shell/commands/SettingsStore.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QTableView>

namespace lexomira {
namespace {

constexpr const char* kShowRangeKey = "ShowRange";
constexpr const char* kMinimumRangeKey = "MinimumRange";
// What is left beside the three original columns and the scroll bar, so that no sideways scrolling starts.
constexpr int kRangeColumnWidth = 42;

} // namespace

RangeAndOccurrences::RangeAndOccurrences(ReportListView& resultsList, ResultsModel& results,
    ShownResultsModel& shown, SettingsStore& settings, HeaderMenu& headerMenu, QHBoxLayout& listControls)
    : QObject(&resultsList)
    , m_resultsList(resultsList)
    , m_results(results)
    , m_shown(shown)
    , m_settings(settings)
    , m_minimumRange(new QSpinBox)
{
    QAction* rangeAction = headerMenu.addAction(QStringLiteral("Range"));
    rangeAction->setObjectName(QStringLiteral("ShowRangeAction"));
    rangeAction->setCheckable(true);
    rangeAction->setChecked(SettingsStore::numericValue(settings.read(QLatin1String(kShowRangeKey))) == 1);
    // The stored state is applied before the connection is made, so the column shows at start
    // without the setting being written again.
    showRange(rangeAction->isChecked());
    connect(rangeAction, &QAction::toggled, this, [this](bool shown) {
        showRange(shown);
        m_settings.write(QLatin1String(kShowRangeKey), QLatin1String(shown ? "1" : "0"));
    });

    // The separator divides this entry from any actions added to the list earlier.
    auto* separator = new QAction(&resultsList);
    separator->setSeparator(true);
    resultsList.addAction(separator);
    auto* occurrences = new QAction(QStringLiteral("Show occurrences"), &resultsList);
    occurrences->setObjectName(QStringLiteral("ShowOccurrencesAction"));
    connect(occurrences, &QAction::triggered, this, &RangeAndOccurrences::showOccurrences);
    resultsList.addAction(occurrences);
    // The filter catches Enter on the list to open the occurrences (see eventFilter).
    resultsList.installEventFilter(this);

    // Short captions leave the filter field its room at the window's first size; the tips say them whole.
    auto* label = new QLabel(QStringLiteral("Min. range:"));
    m_minimumRange->setObjectName(QStringLiteral("MinimumRange"));
    m_minimumRange->setRange(1, 1000000);
    // Arrow keys and the wheel step it; without its arrow buttons the filter field keeps its room.
    m_minimumRange->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // At the minimum value, 1, the box reads "off".
    m_minimumRange->setSpecialValueText(QStringLiteral("off"));
    m_minimumRange->setToolTip(
        QStringLiteral("Minimum range: list only phrases met in at least this many documents."));
    label->setToolTip(m_minimumRange->toolTip());
    const qint64 stored = SettingsStore::numericValue(settings.read(QLatin1String(kMinimumRangeKey)));
    // A stored value below 1 shows as 1 ("off"); one above the cap shows as 1000000.
    m_minimumRange->setValue(int(std::clamp<qint64>(stored, 1, 1000000)));
    connect(m_minimumRange, &QSpinBox::valueChanged, this,
        [this](int value) { m_settings.write(QLatin1String(kMinimumRangeKey), QString::number(value)); });
    label->setBuddy(m_minimumRange);
    listControls.addWidget(label);
    listControls.addWidget(m_minimumRange);
}

void RangeAndOccurrences::applyTo(CountOptions& options) const
{
    // Ranges are requested whether or not the column shows; a minimum range of 1 is the box's
    // "off".
    options.ranges = true;
    options.minimumRange = std::uint32_t(m_minimumRange->value());
}

void RangeAndOccurrences::showRange(bool shown)
{
    m_results.setShowsRange(shown);
    // Column 3 is the range column beside the three original ones; it gets its narrow width each
    // time it is shown.
    if (shown)
        m_resultsList.setColumnWidth(3, kRangeColumnWidth);
}

void RangeAndOccurrences::showOccurrences()
{
    const int current = m_resultsList.currentRowOfList();
    // No current row (-1), or a row beyond the shown rows, opens nothing.
    if (current < 0 || current >= m_shown.rowCount())
        return;
    // current counts rows of the shown model; sourceRow maps it to the results table's row, which
    // Concordance::ofRow needs.
    const int row = m_shown.sourceRow(current);
    auto* dialog = new OccurrencesDialog(Concordance::ofRow(m_results.table(), std::size_t(row)),
        m_resultsList.window(), m_occurrencesServices);
    // No pointer is kept; the dialog deletes itself when it is closed.
    dialog->show();
}

bool RangeAndOccurrences::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_resultsList && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && key->modifiers() == Qt::NoModifier) {
            showOccurrences();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lexomira
