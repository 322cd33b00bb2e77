/*
 * Shows a slice of a source model's rows by shifting every row index by m_offset on the way in and
 * out, while columns and cell flags pass through unchanged. Each source row change becomes either
 * a matching insert or removal on the window, or a full reset of it. The choice is kept in
 * m_change between the source's about-to signal and its done signal. The offset is re-clamped
 * inside each reset, before views read rowCount again.
 */
#include "results/RowWindowModel.h"

#include <algorithm>

namespace lexomira {

RowWindowModel::RowWindowModel(QAbstractItemModel& source, QObject* parent)
    : QAbstractTableModel(parent)
    , m_source(source)
{
    // A source reset and a source layout change both become one reset of the window, since rows
    // may have moved across its edges.
    connect(&m_source, &QAbstractItemModel::modelAboutToBeReset, this, &RowWindowModel::beginSourceReset);
    connect(&m_source, &QAbstractItemModel::modelReset, this, &RowWindowModel::endSourceReset);
    connect(&m_source, &QAbstractItemModel::layoutAboutToBeChanged, this, &RowWindowModel::beginSourceReset);
    connect(&m_source, &QAbstractItemModel::layoutChanged, this, &RowWindowModel::endSourceReset);
    // Columns are not windowed: their changes pass as they are.
    connect(&m_source, &QAbstractItemModel::columnsAboutToBeInserted, this,
        [this](const QModelIndex&, int first, int last) { beginInsertColumns({}, first, last); });
    connect(&m_source, &QAbstractItemModel::columnsInserted, this, [this] { endInsertColumns(); });
    connect(&m_source, &QAbstractItemModel::columnsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) { beginRemoveColumns({}, first, last); });
    connect(&m_source, &QAbstractItemModel::columnsRemoved, this, [this] { endRemoveColumns(); });
    connect(&m_source, &QAbstractItemModel::rowsAboutToBeInserted, this,
        [this](const QModelIndex&, int first, int last) { sourceRowsAboutToBeInserted(first, last); });
    connect(&m_source, &QAbstractItemModel::rowsInserted, this, &RowWindowModel::sourceRowsInserted);
    connect(&m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) { sourceRowsAboutToBeRemoved(first, last); });
    connect(&m_source, &QAbstractItemModel::rowsRemoved, this, &RowWindowModel::sourceRowsRemoved);
    connect(&m_source, &QAbstractItemModel::dataChanged, this, &RowWindowModel::sourceDataChanged);
    connect(&m_source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

void RowWindowModel::setWindowRows(int rows)
{
    beginResetModel();
    // The window holds at least one row, and the offset is clamped again inside the reset so that
    // views never see it past the list's new end.
    m_windowRows = std::max(rows, 1);
    m_offset = clampedOffset(m_offset);
    endResetModel();
    Q_EMIT windowMoved();
}

int RowWindowModel::clampedOffset(int offset) const
{
    // The highest offset leaves a full window at the list's end: 2,500,000 source rows with the
    // default 1,048,576-row window allow up to 1,451,424, and a list that fits allows only 0.
    return std::clamp(offset, 0, std::max(totalRows() - m_windowRows, 0));
}

void RowWindowModel::setOffset(int offset)
{
    offset = clampedOffset(offset);
    if (offset == m_offset)
        return;
    beginResetModel();
    m_offset = offset;
    endResetModel();
    Q_EMIT windowMoved();
}

int RowWindowModel::rowCount(const QModelIndex& parent) const
{
    // This is the number of rows left after the offset, capped at the window: 10 source rows at
    // offset 0 give 10.
    return parent.isValid() ? 0 : std::clamp(totalRows() - m_offset, 0, m_windowRows);
}

int RowWindowModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source.columnCount();
}

QModelIndex RowWindowModel::sourceIndex(const QModelIndex& index) const
{
    return m_source.index(index.row() + m_offset, index.column());
}

QVariant RowWindowModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return m_source.data(sourceIndex(index), role);
}

bool RowWindowModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    return m_source.setData(sourceIndex(index), value, role);
}

Qt::ItemFlags RowWindowModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    return m_source.flags(sourceIndex(index));
}

QVariant RowWindowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return m_source.headerData(section + m_offset, orientation, role);
    return m_source.headerData(section, orientation, role);
}

bool RowWindowModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid())
        return false;
    return m_source.removeRows(row + m_offset, count);
}

void RowWindowModel::sort(int column, Qt::SortOrder order)
{
    m_source.sort(column, order);
}

void RowWindowModel::sourceRowsAboutToBeInserted(int first, int last)
{
    const int shown = rowCount();
    const int added = last - first + 1;
    if (first >= m_offset + m_windowRows) {
        m_change = Change::None; // after the window: nothing the view shows changes
    } else if (first >= m_offset && first - m_offset <= shown && shown + added <= m_windowRows) {
        // Here the new rows land inside or right after the shown rows and all of them still fit.
        // With window 4, 2 rows shown at offset 0 and 2 inserted at 2, they become window rows 2
        // and 3.
        m_change = Change::Same;
        beginInsertRows({}, first - m_offset, last - m_offset);
    } else if (first - m_offset == shown) {
        // Appended to a window that fills up: the rows that fit are added.
        m_change = Change::Same;
        // With window 4, 3 rows shown and 2 appended at 3, this gives beginInsertRows(3, 3).
        beginInsertRows({}, shown, m_windowRows - 1);
    } else {
        // Rows inserted before the offset, or in the middle so that rows are pushed out of the
        // window, shift what it shows, so the window is rebuilt.
        m_change = Change::Reset;
        beginResetModel();
    }
}

void RowWindowModel::sourceRowsInserted()
{
    const Change change = std::exchange(m_change, Change::None);
    if (change == Change::Same)
        endInsertRows();
    else if (change == Change::Reset)
        endResetModel();
    Q_EMIT windowMoved();
}

void RowWindowModel::sourceRowsAboutToBeRemoved(int first, int last)
{
    // Only an unwindowed list at offset 0 maps source rows one to one onto window rows. Otherwise
    // a removal could pull rows in from beyond the window, so it resets.
    if (m_offset == 0 && totalRows() <= m_windowRows) {
        m_change = Change::Same;
        beginRemoveRows({}, first, last);
    } else {
        m_change = Change::Reset;
        beginResetModel();
    }
}

void RowWindowModel::sourceRowsRemoved()
{
    const Change change = std::exchange(m_change, Change::None);
    if (change == Change::Same) {
        endRemoveRows();
    } else if (change == Change::Reset) {
        // The source is already shorter here, so the offset is clamped to it before views ask for
        // rows again.
        m_offset = clampedOffset(m_offset);
        endResetModel();
    }
    Q_EMIT windowMoved();
}

void RowWindowModel::sourceDataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // The changed source rows are clipped to the window: at offset 100, rows 50 to 150 become
    // window rows 0 to 50. A range wholly outside gives first > last and sends no signal.
    const int first = std::max(topLeft.row() - m_offset, 0);
    const int last = std::min(bottomRight.row() - m_offset, rowCount() - 1);
    if (first <= last)
        Q_EMIT dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()), roles);
}

void RowWindowModel::beginSourceReset()
{
    beginResetModel();
}

void RowWindowModel::endSourceReset()
{
    m_offset = clampedOffset(m_offset);
    endResetModel();
    Q_EMIT windowMoved();
}

} // namespace lexomira
