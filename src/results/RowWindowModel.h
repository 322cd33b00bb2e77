// A window onto the rows of a long flat list: at most windowRows() neighbouring rows of the source,
// from offset() on. A view draws rows at pixel positions held in int, which a list of over a hundred
// million rows passes; through the window it only ever lays out a million, and moves the window as it
// scrolls. A list that fits in the window is passed through whole and unchanged.
#pragma once

#include <QAbstractTableModel>

namespace lexomira {

class RowWindowModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int defaultWindowRows = 1 << 20;

    explicit RowWindowModel(QAbstractItemModel& source, QObject* parent = nullptr);

    QAbstractItemModel& source() const { return m_source; }
    // Rows the window holds at most (for tests; a million unless set).
    void setWindowRows(int rows);
    int windowRows() const { return m_windowRows; }
    int offset() const { return m_offset; }
    int totalRows() const { return m_source.rowCount(); }
    // The list is longer than the window, so the window moves.
    bool isWindowed() const { return totalRows() > m_windowRows; }
    // Moves the window to start at `offset` (kept within the list), in one reset.
    void setOffset(int offset);
    int sourceRow(int row) const { return row + m_offset; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

Q_SIGNALS:
    // The list's length or the window's place changed.
    void windowMoved();

private:
    int clampedOffset(int offset) const;
    QModelIndex sourceIndex(const QModelIndex& index) const;
    void sourceRowsAboutToBeInserted(int first, int last);
    void sourceRowsInserted();
    void sourceRowsAboutToBeRemoved(int first, int last);
    void sourceRowsRemoved();
    void sourceDataChanged(
        const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void beginSourceReset();
    void endSourceReset();

    QAbstractItemModel& m_source;
    int m_windowRows = defaultWindowRows;
    int m_offset = 0;
    // How the source's change under way is passed on.
    enum class Change { None, Same, Reset } m_change = Change::None;
};

} // namespace lexomira
