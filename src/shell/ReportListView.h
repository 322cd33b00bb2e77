// A report-style list driven from the keyboard the way list users expect: Tab leaves the list for the
// next control, every move (also with Ctrl, and Home and End to the first and last row) selects the row
// it reaches, and Ctrl+C copies the selected rows with their exact texts.
#pragma once

#include <QTableView>

namespace lexomira {

class ReportListView : public QTableView {
    Q_OBJECT

public:
    explicit ReportListView(QWidget* parent = nullptr);

    // The selected rows, top to bottom, each row's cells joined by tabs and ended by a line feed. The
    // cells' edit texts are used: the exact texts, where the display may show stand-ins.
    QString selectedRowsText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;
};

// The row with the focus mark when it is selected too: the row a double-click, Delete or a drag acts on;
// -1 for none.
int selectedCurrentRow(const QAbstractItemView& view);

} // namespace lexomira
