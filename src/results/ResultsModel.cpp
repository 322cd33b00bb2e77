#include "results/ResultsModel.h"

#include "counting/MemoryBudget.h"
#include "results/Renderings.h"

#include <algorithm>
#include <limits>

namespace lexomira {

ResultsModel::ResultsModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int ResultsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // A view counts rows in int; a larger table shows its first rows only.
    return int(std::min<std::size_t>(m_table.size(), std::numeric_limits<int>::max()));
}

int ResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_showsRange ? 4 : 3;
}

QString ResultsModel::cellText(int row, int column) const
{
    const auto index = std::size_t(row);
    switch (column) {
    case 0:
        return u' ' + m_table.phrase(index);
    case 1:
        return QString::number(m_table.row(index).words);
    case 3:
        return m_table.hasRanges() ? QString::number(m_table.range(index)) : QString();
    default:
        return QString::number(m_table.row(index).frequency);
    }
}

QString ResultsModel::visibleText(QString text)
{
    // Phrases keep the characters below the space that Word's text holds. The list shows Word's own
    // formatting marks for them, from fonts every desktop has (the Unicode control pictures are missing
    // from the common fonts and would show as empty boxes); any other control character shows as its
    // control picture.
    for (QChar& c : text) {
        switch (c.unicode()) {
        case 7: // end of a cell or row
            c = QChar(u'\u00A4');
            break;
        case 11: // manual line break
            c = QChar(u'\u21B5');
            break;
        case 12: // page or section break
            c = QChar(u'\u21A1');
            break;
        case 14: // column break
            c = QChar(u'\u21E5');
            break;
        case 30: // non-breaking hyphen
            c = QChar(u'\u2011');
            break;
        case 31: // optional hyphen
            c = QChar(u'\u00AC');
            break;
        case 0x7F:
            c = QChar(u'\u2421');
            break;
        default:
            if (c.unicode() < 0x20)
                c = QChar(char16_t(0x2400 + c.unicode()));
        }
    }
    return text;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole)
        return visibleText(cellText(index.row(), index.column()));
    if (role == Qt::EditRole)
        return cellText(index.row(), index.column()); // the exact text, as every export has it
    if (role == Qt::CheckStateRole && index.column() == 0)
        return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool ResultsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != 0
        || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const headers[] = { "Results", " Word Count", "Frequency", "Range" };
    return section >= 0 && section < columnCount() ? QString::fromLatin1(headers[section]) : QVariant();
}

bool ResultsModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    for (int i = 0; i < count; ++i)
        m_table.removeRow(std::size_t(row));
    m_checked.erase(m_checked.begin() + row, m_checked.begin() + row + count);
    endRemoveRows();
    return true;
}

void ResultsModel::setShowsRange(bool shows)
{
    if (shows == m_showsRange)
        return;
    if (shows) {
        beginInsertColumns({}, 3, 3);
        m_showsRange = true;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, 3, 3);
        m_showsRange = false;
        endRemoveColumns();
    }
}

void ResultsModel::setTable(PhraseTable table)
{
    beginResetModel();
    m_table = std::move(table);
    m_checked = std::vector<bool>(m_table.size(), false); // a new array: a shorter list keeps no more
    endResetModel();
    returnFreedMemory(); // what the last rows held, and every order the lists had made of them
}

void ResultsModel::clear()
{
    setTable(PhraseTable());
}

void ResultsModel::setChecked(int row, bool checked)
{
    setCheckedRange(row, row, checked);
}

void ResultsModel::setCheckedRange(int first, int last, bool checked)
{
    if (first < 0 || last < first || last >= rowCount())
        return;
    std::fill(m_checked.begin() + first, m_checked.begin() + last + 1, checked);
    Q_EMIT dataChanged(index(first, 0), index(last, 0), { Qt::CheckStateRole });
}

void ResultsModel::setCheckedRanges(const std::vector<std::pair<int, int>>& ranges, bool checked)
{
    int top = rowCount(), bottom = -1;
    for (const auto& [first, last] : ranges) {
        if (first < 0 || last < first || last >= rowCount())
            continue;
        std::fill(m_checked.begin() + first, m_checked.begin() + last + 1, checked);
        top = std::min(top, first);
        bottom = std::max(bottom, last);
    }
    if (top <= bottom)
        Q_EMIT dataChanged(index(top, 0), index(bottom, 0), { Qt::CheckStateRole });
}

std::optional<QString> ResultsModel::renderCheckedRows() const
{
    return lexomira::renderCheckedRows(m_table, m_checked);
}

} // namespace lexomira
