#include "results/ConcordanceModel.h"

#include "results/ResultsModel.h"

#include <QFileInfo>

#include <limits>

namespace lexomira {

ConcordanceModel::ConcordanceModel(Concordance concordance, QObject* parent)
    : QAbstractTableModel(parent)
    , m_concordance(std::move(concordance))
{
}

int ConcordanceModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(std::min<std::size_t>(m_concordance.size(), std::numeric_limits<int>::max()));
}

int ConcordanceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant ConcordanceModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::AlignVCenter | (index.column() == Left ? Qt::AlignRight : Qt::AlignLeft));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::EditRole)
        return {};
    const ConcordanceLine line = m_concordance.line(std::size_t(index.row()));
    if (role == Qt::ToolTipRole)
        return line.document;
    switch (index.column()) {
    case Document:
        return role == Qt::EditRole ? line.document : QFileInfo(line.document).fileName();
    case Left:
        return role == Qt::EditRole ? line.left : ResultsModel::visibleText(line.left);
    case Phrase:
        return role == Qt::EditRole ? line.phrase : ResultsModel::visibleText(line.phrase);
    default:
        return role == Qt::EditRole ? line.right : ResultsModel::visibleText(line.right);
    }
}

QVariant ConcordanceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3)
        return {};
    static const char* const headers[] = { "Document", "Before", "Phrase", "After" };
    return QString::fromLatin1(headers[section]);
}

} // namespace lexomira
