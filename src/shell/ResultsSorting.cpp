/*
 * Makes header clicks sort the shown results and adds "Original order" to the header menu.
 * Clicking the column already sorted ascending sorts it descending, and any other click sorts
 * ascending. Sorting by column -1 goes back to the list's order and hides the indicator, which
 * stays hidden until the next click.
 */
#include "shell/ResultsSorting.h"

#include "results/ShownResultsModel.h"
#include "shell/HeaderMenu.h"

#include <QAction>
#include <QHeaderView>

namespace lexomira {

void sortOnHeaderClicks(QHeaderView& header, ShownResultsModel& shown, HeaderMenu& menu)
{
    header.setSectionsClickable(true);
    header.setSortIndicatorShown(false);
    QObject::connect(&header, &QHeaderView::sectionClicked, &shown, [&header, &shown](int column) {
        const Qt::SortOrder order = shown.sortColumn() == column && shown.sortOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
        shown.sort(column, order);
        header.setSortIndicator(column, order);
        header.setSortIndicatorShown(true);
    });
    QAction* original = menu.addAction(QStringLiteral("Original order"));
    original->setObjectName(QStringLiteral("OriginalOrder"));
    QObject::connect(original, &QAction::triggered, &shown, [&header, &shown] {
        shown.sort(-1);
        header.setSortIndicatorShown(false);
    });
}

} // namespace lexomira
