#include "shell/ReportListView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

namespace lexomira {
namespace {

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
    setTabKeyNavigation(false);
}

int selectedCurrentRow(const QAbstractItemView& view)
{
    const QModelIndex current = view.currentIndex();
    return current.isValid() && view.selectionModel()->isRowSelected(current.row(), {}) ? current.row() : -1;
}

QString ReportListView::selectedRowsText() const
{
    if (!model() || !selectionModel())
        return {};
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QString text;
    for (const int row : rows) {
        for (int column = 0; column < model()->columnCount(); ++column) {
            if (column > 0)
                text += u'\t';
            text += model()->index(row, column).data(Qt::EditRole).toString();
        }
        text += u'\n';
    }
    return text;
}

void ReportListView::keyPressEvent(QKeyEvent* event)
{
    // Tab and Ctrl+Tab go to the next control, never from cell to cell.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        const bool forward = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        focusNextPrevChild(forward);
        return;
    }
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
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

QItemSelectionModel::SelectionFlags ReportListView::selectionCommand(
    const QModelIndex& index, const QEvent* event) const
{
    // A move with Ctrl selects like one without, so the row the user sees reached is the one acted on.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if ((key->modifiers() & Qt::ControlModifier) && isMoveKey(key->key())) {
            const QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ControlModifier);
            return QTableView::selectionCommand(index, &plain);
        }
    }
    return QTableView::selectionCommand(index, event);
}

} // namespace lexomira
