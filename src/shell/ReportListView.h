// A report-style list driven from the keyboard the way list users expect: Tab leaves the list for the
// next control, every move (also with Ctrl, and Home and End to the first and last row) selects the row
// it reaches, and Ctrl+C copies the selected rows with their exact texts.
//
// A list of any length: shown through showRowsOf(), the view lays out a window of a million rows at a
// time (RowWindowModel), and a scroll bar of its own stands for the whole list. The window moves as the
// view nears one of its ends, as that bar is dragged, and on Home and End; the current row and the
// selection move with their rows. Rows "of the list" are the rows of the model given to showRowsOf().
#pragma once

#include <QItemSelection>
#include <QTableView>

class QScrollBar;

namespace lexomira {

class RowWindowModel;

class ReportListView : public QTableView {
    Q_OBJECT

public:
    explicit ReportListView(QWidget* parent = nullptr);

    // Shows the rows of `rows` through a window.
    void showRowsOf(QAbstractItemModel* rows);
    // The window, when showRowsOf() was called.
    RowWindowModel* rowWindow() const { return m_window; }

    // The selected rows of the list, as ranges of whole rows of its model; Ctrl+A selects every row.
    QItemSelection selectedRowsOfList() const;
    // The list's row with the focus mark, or -1.
    int currentRowOfList() const;
    // Makes the list's row current (and selected, as a move does) and scrolls to it.
    void goToRowOfList(int row);
    // The list's row drawn at a point of the viewport, or -1.
    int rowOfListAt(const QPoint& point) const;

    // The selected rows, top to bottom, each row's cells joined by tabs and ended by a line feed. The
    // cells' edit texts are used: the exact texts, where the display may show stand-ins.
    QString selectedRowsText() const;

public Q_SLOTS:
    void selectAll() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves the window to start at `offset`, keeping the current row and the selection where they are.
    void moveWindow(int offset);
    // The view scrolled within the window: moves the window when near one of its ends.
    void viewScrolled(int value);
    // The whole list's bar was moved.
    void listBarMoved(int value);
    // Scrolls the view so that the list's row `first` is its top row.
    void scrollToListRow(int first);
    void updateListBar();
    int visibleRows() const;

    RowWindowModel* m_window = nullptr;
    QScrollBar* m_listBar = nullptr;
    bool m_allSelected = false; // Ctrl+A on a list longer than the window
    bool m_moving = false;
};

// The row with the focus mark when it is selected too: the row a double-click, Delete or a drag acts on;
// -1 for none. For a ReportListView, a row of its list.
int selectedCurrentRow(const QAbstractItemView& view);

} // namespace lexomira
