/*
 * A flat, one-column list model over the paths of the documents to process. add appends rows and
 * announces them, removeRows deletes a checked range, clear resets the model, and setPath replaces
 * one entry and reports the change; every change goes through the matching begin and end calls, so
 * attached views stay in step.
 */
#include "filelist/DocumentListModel.h"

namespace lexomira {

DocumentListModel::DocumentListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int DocumentListModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows; no item has children.
    return parent.isValid() ? 0 : count();
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const
{
    // Rejects an invalid index and one out of range or from another model.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // Both roles return the path, but flags() grants no ItemIsEditable, so views cannot edit it.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_paths[index.row()];
    return {};
}

Qt::ItemFlags DocumentListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

QVariant DocumentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
        return QStringLiteral(" Word File(s)");
    return {};
}

bool DocumentListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // The whole range must lie in the list: with 3 rows, row 2 and count 2 reach 4 and are
    // refused.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > this->count())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    m_paths.remove(row, count);
    endRemoveRows();
    return true;
}

void DocumentListModel::add(const QString& path)
{
    add(QStringList { path });
}

void DocumentListModel::add(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Rows are appended at the end: with 3 rows, adding 2 announces rows 3 to 4. An empty list
    // returns early, since begin and end would have no row to name.
    beginInsertRows({}, count(), count() + int(paths.size()) - 1);
    m_paths += paths;
    endInsertRows();
}

void DocumentListModel::clear()
{
    beginResetModel();
    m_paths.clear();
    endResetModel();
}

void DocumentListModel::setPath(int row, const QString& path)
{
    // An out-of-range row is ignored, with no signal.
    if (row < 0 || row >= count())
        return;
    m_paths[row] = path;
    const QModelIndex changed = index(row, 0);
    Q_EMIT dataChanged(changed, changed, { Qt::DisplayRole, Qt::EditRole });
}

bool listContains(const QStringList& list, const QString& path)
{
    bool found = false;
    // Exact, case-sensitive comparison of each entry; the loop runs over the whole list, and an
    // empty list gives false.
    for (const QString& entry : list)
        found = found || entry == path;
    return found;
}

} // namespace lexomira
