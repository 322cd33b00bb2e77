/*
 * Shows a concordance as a four-column table model that makes each line only when data asks for a
 * row. sort fills m_order with a permutation of occurrence indexes inside a model reset. data maps
 * each row through occurrence(), so views see the sorted order, and an empty m_order means the
 * document order.
 */
#include "results/ConcordanceModel.h"

#include "results/ResultsModel.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <numeric>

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
    // Qt counts rows as int, so occurrences past the largest int are never shown.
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
    // The edit role gives the text unchanged (the full path, the contexts as stored); the display
    // role shortens the document to its file name and passes the other cells through
    // ResultsModel::visibleText.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::EditRole)
        return {};
    const ConcordanceLine line = m_concordance.line(occurrence(index.row()));
    // The phrase's tip shows it whole where the column has to elide it; the others name the document.
    if (role == Qt::ToolTipRole)
        return index.column() == Phrase ? line.phrase : line.document;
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

void ConcordanceModel::sort(int column, Qt::SortOrder order)
{
    beginResetModel();
    // Clearing first is what makes any column other than Left or Right return to the document
    // order.
    m_order.clear();
    if (column == Left || column == Right) {
        // The words nearest the phrase first; three of them decide nearly every tie.
        constexpr qsizetype keyWords = 3;
        // Each occurrence's key is built once, so the sort's comparisons read at most three
        // strings instead of splitting contexts again. Example: the left context "the cat sat on"
        // gives the key ["on", "sat", "cat"].
        std::vector<QStringList> keys(m_concordance.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const ConcordanceLine line = m_concordance.line(i);
            const QString& context = column == Left ? line.left : line.right;
            QStringList words = context.split(u' ', Qt::SkipEmptyParts);
            if (column == Left)
                std::reverse(words.begin(), words.end());
            keys[i] = words.mid(0, keyWords);
        }
        // The comparison is lexicographic over the word lists, so a list that is a prefix of the
        // other comes first, as when a context has fewer than three words.
        const auto before = [](const QStringList& a, const QStringList& b) {
            return std::lexicographical_compare(
                a.begin(), a.end(), b.begin(), b.end(), [](const QString& x, const QString& y) {
                    return QStringView(x).compare(QStringView(y)) < 0;
                });
        };
        m_order.resize(keys.size());
        std::iota(m_order.begin(), m_order.end(), 0U);
        // stable_sort keeps the document order among equal keys. Descending swaps the arguments
        // instead of negating the test, so ties still stay in document order.
        std::stable_sort(m_order.begin(), m_order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return order == Qt::AscendingOrder ? before(keys[a], keys[b]) : before(keys[b], keys[a]);
        });
    }
    endResetModel();
}

QVariant ConcordanceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section > 3)
        return {};
    if (role == Qt::InitialSortOrderRole) // a first click on a column sorts it ascending
        return QVariant::fromValue(Qt::AscendingOrder);
    if (role != Qt::DisplayRole)
        return {};
    static const char* const headers[] = { "Document", "Before", "Phrase", "After" };
    return QString::fromLatin1(headers[section]);
}

} // namespace lexomira
