/*
 * Shows a list model through a RowWindowModel that becomes the view's own model, so every row the
 * view reports is a row of the window and is turned into a row of the list through sourceRow() or
 * the window's offset. A second vertical scroll bar lies over the view's own bar and spans the
 * whole list. Scrolling near a window end, dragging that bar, and Home or End all go through
 * moveWindow(), which carries the current row and the selection across in list rows. m_moving
 * marks changes the view makes itself, so their scroll and selection signals neither re-enter the
 * slots nor clear m_allSelected. m_allSelected holds a Ctrl+A over a list longer than the window,
 * which the window's own selection cannot hold.
 */
#include "shell/ReportListView.h"

#include "results/RowWindowModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace lexomira {
namespace {

// The keys that move the current row; selectionCommand() treats them the same with Ctrl as
// without.
bool isMoveKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

ReportListView::ReportListView(QWidget* parent)
    : QTableView(parent)
{
    // Without this the table would step from cell to cell on Tab; keyPressEvent() also takes Tab
    // itself.
    setTabKeyNavigation(false);
}

void ReportListView::showRowsOf(QAbstractItemModel* rows)
{
    // From here on, a row index the view hands out is a row of the window, not of `rows`.
    m_window = new RowWindowModel(*rows, this);
    setModel(m_window);
    // The whole list's bar lies over the view's own, which stays for the rows of the window.
    QScrollBar* own = verticalScrollBar();
    // A sibling of the view's own bar in the same parent, so giving it the same geometry puts it
    // exactly on top; it stays hidden until updateListBar() finds the list windowed.
    m_listBar = new QScrollBar(Qt::Vertical, own->parentWidget());
    m_listBar->setObjectName(QStringLiteral("WholeListScrollBar"));
    m_listBar->hide();
    // Lets eventFilter() follow the own bar's resizes and moves.
    own->installEventFilter(this);
    connect(own, &QScrollBar::valueChanged, this, &ReportListView::viewScrolled);
    connect(m_listBar, &QScrollBar::valueChanged, this, &ReportListView::listBarMoved);
    connect(m_window, &RowWindowModel::windowMoved, this, &ReportListView::updateListBar);
    // A selection change the user makes ends the select-everything state; changes made by
    // moveWindow() set m_moving first and leave the flag alone.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_moving)
            m_allSelected = false;
    });
    updateListBar();
}

// The current row counts only while it is also selected, otherwise -1; a windowed ReportListView
// maps it to a list row, and any other view's row is returned as it is.
int selectedCurrentRow(const QAbstractItemView& view)
{
    const QModelIndex current = view.currentIndex();
    if (!current.isValid() || !view.selectionModel()->isRowSelected(current.row(), {}))
        return -1;
    const auto* list = qobject_cast<const ReportListView*>(&view);
    return list && list->rowWindow() ? list->rowWindow()->sourceRow(current.row()) : current.row();
}

QItemSelection ReportListView::selectedRowsOfList() const
{
    // Without a window the view's own selection is already in rows of the list.
    if (!m_window)
        return selectionModel() ? selectionModel()->selection() : QItemSelection();
    QAbstractItemModel& rows = m_window->source();
    const int lastColumn = std::max(rows.columnCount() - 1, 0);
    QItemSelection selection;
    // The window's selection holds only its own rows, so Ctrl+A over a longer list is given as one
    // range over every source row, e.g. 0 to 2,999,999 for three million rows.
    if (m_allSelected && m_window->isWindowed()) {
        selection.select(rows.index(0, 0), rows.index(rows.rowCount() - 1, lastColumn));
        return selection;
    }
    // Each range's ends are mapped to list rows and widened to every column, so only whole rows
    // come back.
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        selection.append(QItemSelectionRange(rows.index(m_window->sourceRow(range.top()), 0),
            rows.index(m_window->sourceRow(range.bottom()), lastColumn)));
    }
    return selection;
}

int ReportListView::currentRowOfList() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return -1;
    return m_window ? m_window->sourceRow(current.row()) : current.row();
}

int ReportListView::rowOfListAt(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return -1;
    return m_window ? m_window->sourceRow(index.row()) : index.row();
}

void ReportListView::goToRowOfList(int row)
{
    if (m_window) {
        // A row outside the window asks the window to start half a window earlier: with a
        // million-row window, row 2,500,000 asks for offset 2,000,000, and the row then becomes
        // 500,000 within it.
        if (row < m_window->offset() || row >= m_window->offset() + m_window->rowCount())
            moveWindow(row - m_window->windowRows() / 2);
        row -= m_window->offset();
    }
    const QModelIndex index = model()->index(row, 0);
    // A row before or after the list gives an invalid index, and nothing changes.
    if (!index.isValid())
        return;
    setCurrentIndex(index);
    scrollTo(index);
}

QString ReportListView::selectedRowsText() const
{
    if (!model() || !selectionModel())
        return {};
    // Cells are read from the list's model because selectedRowsOfList() returns rows of the list,
    // not of the window.
    const QAbstractItemModel& rows = m_window ? m_window->source() : *model();
    QList<QPair<int, int>> ranges;
    for (const QItemSelectionRange& range : selectedRowsOfList())
        ranges.append({ range.top(), range.bottom() });
    // Ranges come in the order they were selected; sorting by their top rows puts the text in list
    // order.
    std::sort(ranges.begin(), ranges.end());
    QString text;
    for (const auto& [first, last] : ranges) {
        for (int row = first; row <= last; ++row) {
            for (int column = 0; column < rows.columnCount(); ++column) {
                if (column > 0)
                    text += u'\t';
                text += rows.index(row, column).data(Qt::EditRole).toString();
            }
            text += u'\n';
        }
    }
    return text;
}

void ReportListView::selectAll()
{
    QTableView::selectAll();
    // The base class selects only the window's rows; the flag records that the whole list was
    // meant, and is set only when the list is longer than the window.
    m_allSelected = m_window && m_window->isWindowed();
}

void ReportListView::keyPressEvent(QKeyEvent* event)
{
    // Tab and Ctrl+Tab go to the next control, never from cell to cell.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        // Backtab, or Tab with Shift, moves focus backwards; plain Tab moves it forwards.
        const bool forward = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        focusNextPrevChild(forward);
        return;
    }
    // Copy goes through selectedRowsText() rather than the table's own handling; an empty
    // selection leaves the clipboard as it was.
    if (event->matches(QKeySequence::Copy)) {
        const QString text = selectedRowsText();
        if (!text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex ReportListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Rows are what the list holds: Home and End go to the first and last row, with or without Ctrl.
    if (action == MoveHome || action == MoveEnd) {
        // With Ctrl the base class goes to the first or last row instead of the first or last cell
        // of the row.
        modifiers |= Qt::ControlModifier;
        if (m_window && m_window->isWindowed()) {
            const int column = std::max(currentIndex().column(), 0);
            // End asks the window to start at the list's row count, and the window's last row is
            // returned; executeDelayedItemsLayout() lays out the moved rows before that index is
            // used.
            moveWindow(action == MoveHome ? 0 : m_window->totalRows());
            executeDelayedItemsLayout();
            return m_window->index(action == MoveHome ? 0 : m_window->rowCount() - 1, column);
        }
    }
    return QTableView::moveCursor(action, modifiers);
}

QItemSelectionModel::SelectionFlags ReportListView::selectionCommand(
    const QModelIndex& index, const QEvent* event) const
{
    // A move with Ctrl selects like one without, so the row the user sees reached is the one acted on.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) && isMoveKey(key->key())) {
            // Under Ctrl the base class would move the current row without selecting anything; a
            // copy of the event without Ctrl makes the move select the row it reaches.
            const QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ControlModifier);
            return QTableView::selectionCommand(index, &plain);
        }
    }
    return QTableView::selectionCommand(index, event);
}

bool ReportListView::eventFilter(QObject* watched, QEvent* event)
{
    if (m_listBar && watched == verticalScrollBar()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // Keeps the whole list's bar exactly over the view's bar whenever the view lays it out
        // again.
        m_listBar->setGeometry(verticalScrollBar()->geometry());
    }
    return QTableView::eventFilter(watched, event);
}

int ReportListView::visibleRows() const
{
    // Whole rows fitting in the viewport at the default row height, e.g. 400 px over 20 px rows
    // gives 20; both divisor and result are kept at least 1.
    return std::max(viewport()->height() / std::max(verticalHeader()->defaultSectionSize(), 1), 1);
}

// The current row and the selected ranges are saved as list rows (window row plus the old offset),
// then mapped back with the new offset and clipped to the window. For example, rows 900,000 to
// 950,000 at offset 0 become 400,000 to 450,000 at offset 500,000, and ranges wholly outside the
// window are dropped.
void ReportListView::moveWindow(int offset)
{
    const int before = m_window->offset();
    const QModelIndex current = currentIndex();
    const int currentRow = current.isValid() ? current.row() + before : -1;
    const int currentColumn = current.isValid() ? current.column() : 0;
    QList<QPair<int, int>> selected;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        selected.append({ range.top() + before, range.bottom() + before });
    const bool allSelected = m_allSelected;

    // Keeps the selection handler from clearing m_allSelected and the scroll slots from reacting
    // while the offset and selection change.
    m_moving = true;
    m_window->setOffset(offset);
    const int after = m_window->offset();
    const int rows = m_window->rowCount();
    const int lastColumn = std::max(m_window->columnCount() - 1, 0);
    QItemSelection selection;
    if (allSelected && rows > 0) {
        selection.select(m_window->index(0, 0), m_window->index(rows - 1, lastColumn));
    } else {
        for (const auto& [first, last] : selected) {
            const int top = std::max(first - after, 0), bottom = std::min(last - after, rows - 1);
            if (top <= bottom)
                selection.select(m_window->index(top, 0), m_window->index(bottom, lastColumn));
        }
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (currentRow >= after && currentRow < after + rows)
        selectionModel()->setCurrentIndex(
            m_window->index(currentRow - after, currentColumn), QItemSelectionModel::NoUpdate);
    m_allSelected = allSelected;
    m_moving = false;
}

void ReportListView::viewScrolled(int value)
{
    if (m_moving || !m_window)
        return;
    if (m_window->isWindowed()) {
        const int rows = m_window->rowCount();
        // A quarter of the window is the margin: with a million rows, a view top above 250,000
        // (not at the list's start) or below rows minus a page minus 250,000 (not at its end)
        // recentres the window.
        const int margin = rows / 4;
        const bool nearTop = value < margin && m_window->offset() > 0;
        const bool nearEnd
            = value > rows - visibleRows() - margin && m_window->offset() + rows < m_window->totalRows();
        if (nearTop || nearEnd) {
            // Moved once the view has finished its own move (a key press or a scroll), not in the middle.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The top row shown, read once the view has settled and taken as a list row;
                    // the window is centred on it and the view scrolled back so that the same row
                    // stays on top.
                    const int first = m_window->offset() + verticalScrollBar()->value();
                    moveWindow(first - m_window->windowRows() / 2);
                    scrollToListRow(first);
                },
                Qt::QueuedConnection);
        }
    }
    updateListBar();
}

void ReportListView::scrollToListRow(int first)
{
    // The pending layout is run so the view's bar already covers the moved window when its value
    // is set; m_moving stops viewScrolled() from reacting to that.
    m_moving = true;
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(first - m_window->offset());
    m_moving = false;
    updateListBar();
}

void ReportListView::listBarMoved(int value)
{
    if (m_moving || !m_window)
        return;
    const int offset = m_window->offset();
    // The window moves only when the asked row cannot head a full page inside it; at offset 0 with
    // a million rows and 20 shown, values up to 999,980 stay put.
    if (value < offset || value > offset + m_window->rowCount() - visibleRows())
        moveWindow(value - m_window->windowRows() / 2);
    scrollToListRow(value);
}

void ReportListView::updateListBar()
{
    if (!m_listBar)
        return;
    const bool windowed = m_window->isWindowed();
    // While windowed the view's own bar stays on, keeping a place for the whole list's bar to lie
    // over.
    const Qt::ScrollBarPolicy policy = windowed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
    m_listBar->setVisible(windowed);
    if (!windowed)
        return;
    // Setting the bar's range and value would run listBarMoved(); m_moving is raised meanwhile and
    // then restored to its earlier value, since updateListBar() can run in the middle of a move.
    const bool moving = std::exchange(m_moving, true);
    const int page = visibleRows();
    // The range stops one page short of the end: 2,500,000 rows with 20 shown gives 0 to
    // 2,499,980, the list row at the view's top.
    m_listBar->setRange(0, std::max(m_window->totalRows() - page, 0));
    m_listBar->setPageStep(page);
    m_listBar->setValue(m_window->offset() + verticalScrollBar()->value());
    m_listBar->setGeometry(verticalScrollBar()->geometry());
    m_listBar->raise();
    m_moving = moving;
}

} // namespace lexomira
