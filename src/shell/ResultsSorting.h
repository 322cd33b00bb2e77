// Sorting the results list from its header: a click on a column sorts by it, a second click reverses
// the order, and the header menu's "Original order" goes back to the list's own order.
#pragma once

class QHeaderView;

namespace lexomira {

class HeaderMenu;
class ShownResultsModel;

void sortOnHeaderClicks(QHeaderView& header, ShownResultsModel& shown, HeaderMenu& menu);

} // namespace lexomira
