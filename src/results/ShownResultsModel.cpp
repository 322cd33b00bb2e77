#include "results/ShownResultsModel.h"

#include "results/ResultsModel.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string_view>

namespace lexomira {
namespace {

// Drops the rows [first, last] from a list of model rows and renumbers the rows after them.
void removeSourceRows(std::vector<std::uint32_t>& rows, int first, int last)
{
    const auto count = std::uint32_t(last - first + 1);
    std::erase_if(
        rows, [&](std::uint32_t row) { return row >= std::uint32_t(first) && row <= std::uint32_t(last); });
    for (std::uint32_t& row : rows) {
        if (row > std::uint32_t(last))
            row -= count;
    }
}

} // namespace

ShownResultsModel::ShownResultsModel(ResultsModel& source, QObject* parent)
    : QAbstractTableModel(parent)
    , m_source(source)
{
    connectSource();
    // A slice takes some milliseconds, short enough for the window to answer between two.
    m_preparing.setInterval(0);
    connect(&m_preparing, &QTimer::timeout, this, [this] { buildPhraseText(m_preparingSlice); });
}

void ShownResultsModel::connectSource()
{
    connect(&m_source, &QAbstractItemModel::modelAboutToBeReset, this, &ShownResultsModel::beginSourceReset);
    connect(&m_source, &QAbstractItemModel::modelReset, this, &ShownResultsModel::endSourceReset);
    // Changes of shape the results model does not make today are passed on as a reset.
    for (const auto& [before, after] :
        {
            std::pair { &QAbstractItemModel::columnsAboutToBeInserted, &QAbstractItemModel::columnsInserted },
            std::pair { &QAbstractItemModel::columnsAboutToBeRemoved, &QAbstractItemModel::columnsRemoved },
            std::pair { &QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsInserted },
        }) {
        connect(&m_source, before, this, &ShownResultsModel::beginSourceReset);
        connect(&m_source, after, this, &ShownResultsModel::endSourceReset);
    }
    connect(
        &m_source, &QAbstractItemModel::layoutAboutToBeChanged, this, &ShownResultsModel::beginSourceReset);
    connect(&m_source, &QAbstractItemModel::layoutChanged, this, &ShownResultsModel::endSourceReset);
    connect(&m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) { sourceRowsAboutToBeRemoved(first, last); });
    connect(&m_source, &QAbstractItemModel::rowsRemoved, this,
        [this](const QModelIndex&, int first, int last) { sourceRowsRemoved(first, last); });
    connect(&m_source, &QAbstractItemModel::dataChanged, this, &ShownResultsModel::sourceDataChanged);
    connect(&m_source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

int ShownResultsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return isActive() ? int(m_shown.size()) : m_source.rowCount();
}

int ShownResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source.columnCount();
}

QVariant ShownResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return m_source.data(m_source.index(sourceRow(index.row()), index.column()), role);
}

bool ShownResultsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    return m_source.setData(m_source.index(sourceRow(index.row()), index.column()), value, role);
}

Qt::ItemFlags ShownResultsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    return m_source.flags(m_source.index(sourceRow(index.row()), index.column()));
}

QVariant ShownResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_source.headerData(section, orientation, role);
}

bool ShownResultsModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    if (!isActive())
        return m_source.removeRows(row, count);
    std::vector<int> rows;
    for (int r = row; r < row + count; ++r)
        rows.push_back(sourceRow(r));
    // From the last model row back, so that each removal leaves the others' numbers as they are.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int sourceRow : rows)
        m_source.removeRows(sourceRow, 1);
    return true;
}

void ShownResultsModel::sort(int column, Qt::SortOrder order)
{
    if (column >= columnCount())
        return;
    beginResetModel();
    m_sortColumn = std::max(column, -1);
    m_sortOrder = order;
    resort();
    refilter(false);
    endResetModel();
}

void ShownResultsModel::setFilterText(const QString& text)
{
    const QByteArray lower = text.toLower().toUtf8();
    const std::string needle(lower.constData(), std::size_t(lower.size()));
    if (needle == m_needle)
        return;
    // A longer text that holds the last one can only match rows shown now.
    const bool narrowing = !m_needle.empty() && needle.find(m_needle) != std::string::npos;
    beginResetModel();
    m_needle = needle;
    refilter(narrowing);
    endResetModel();
}

void ShownResultsModel::resort()
{
    m_sorted.clear();
    if (m_sortColumn < 0)
        return;
    const int rows = m_source.rowCount();
    m_sorted.resize(std::size_t(rows));
    std::iota(m_sorted.begin(), m_sorted.end(), 0U);
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    if (m_sortColumn == 0) {
        // Phrases are all different, so the order is complete.
        sortByPhrase();
        if (descending)
            std::reverse(m_sorted.begin(), m_sorted.end());
        return;
    }
    // Every other column holds a whole number; ties keep the model's order. The word count and the
    // frequency are read from the rows themselves, any further column from its text.
    std::vector<quint64> keys(static_cast<std::size_t>(rows));
    const PhraseTable& table = m_source.table();
    for (int row = 0; row < rows; ++row) {
        const auto r = std::size_t(row);
        keys[r] = m_sortColumn == 1 ? table.row(r).words
            : m_sortColumn == 2
            ? table.row(r).frequency
            : m_source.data(m_source.index(row, m_sortColumn), Qt::EditRole).toULongLong();
    }
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
        [&](std::uint32_t a, std::uint32_t b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
}

void ShownResultsModel::sortByPhrase()
{
    // Each row's first word numbers, read once, order most pairs without reading their words again.
    struct Keyed {
        std::array<std::uint32_t, 3> prefix;
        std::uint32_t row;
        bool exact;
    };
    const PhraseTable& table = m_source.table();
    std::vector<Keyed> keyed(m_sorted.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        table.prefetchWordNumbers(i + 16);
        keyed[i].row = m_sorted[i];
        keyed[i].exact = table.phrasePrefix(m_sorted[i], keyed[i].prefix);
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.exact && b.exact && a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return table.phraseLess(a.row, b.row);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        m_sorted[i] = keyed[i].row;
}

void ShownResultsModel::refilter(bool narrowing)
{
    if (!isActive()) {
        m_shown = {};
        return;
    }
    if (!narrowing) {
        if (m_sortColumn >= 0) {
            m_shown = m_sorted;
        } else {
            m_shown.resize(std::size_t(m_source.rowCount()));
            std::iota(m_shown.begin(), m_shown.end(), 0U);
        }
    }
    if (m_needle.empty())
        return;
    buildPhraseText();
    const std::string_view all(m_phrases.text);
    std::erase_if(m_shown, [&](std::uint32_t row) {
        return all.substr(m_phrases.starts[row], m_phrases.lengths[row]).find(m_needle)
            == std::string_view::npos;
    });
}

void ShownResultsModel::preparePhraseText()
{
    if (!m_phrases.built && !m_preparing.isActive())
        m_preparing.start();
}

void ShownResultsModel::buildPhraseText(std::size_t rows)
{
    if (m_phrases.built)
        return;
    const PhraseTable& table = m_source.table();
    const auto all = std::size_t(m_source.rowCount());
    if (m_phrases.rows == 0) {
        m_phrases.starts.resize(all);
        m_phrases.lengths.resize(all);
        m_phrases.text.reserve(all * 24); // most phrases are a few short words
    }
    const std::size_t end = all - m_phrases.rows <= rows ? all : m_phrases.rows + rows;
    for (std::size_t row = m_phrases.rows; row < end; ++row) {
        // Each row's words lie far from the last row's: ask for them a few rows ahead.
        table.prefetchUtf8Ahead(row);
        m_phrases.starts[row] = m_phrases.text.size();
        table.appendPhraseUtf8(row, m_phrases.text);
        m_phrases.lengths[row] = std::uint32_t(m_phrases.text.size() - m_phrases.starts[row]);
    }
    m_phrases.rows = end;
    m_phrases.built = end == all;
    if (m_phrases.built)
        m_preparing.stop();
}

void ShownResultsModel::dropPhraseText()
{
    m_phrases = PhraseText();
    m_preparing.stop();
}

void ShownResultsModel::beginSourceReset()
{
    beginResetModel();
}

void ShownResultsModel::endSourceReset()
{
    dropPhraseText();
    resort();
    refilter(false);
    endResetModel();
}

void ShownResultsModel::sourceRowsAboutToBeRemoved(int first, int last)
{
    if (!isActive()) {
        m_removal = Removal::Same;
        beginRemoveRows({}, first, last);
    } else if (first == last) {
        const auto shown = std::find(m_shown.begin(), m_shown.end(), std::uint32_t(first));
        m_removal = shown == m_shown.end() ? Removal::None : Removal::Shown;
        if (m_removal == Removal::Shown) {
            const int row = int(shown - m_shown.begin());
            beginRemoveRows({}, row, row);
        }
    } else {
        m_removal = Removal::Reset;
        beginResetModel();
    }
}

void ShownResultsModel::sourceRowsRemoved(int first, int last)
{
    removeSourceRows(m_sorted, first, last);
    removeSourceRows(m_shown, first, last);
    if (m_phrases.built) {
        m_phrases.starts.erase(m_phrases.starts.begin() + first, m_phrases.starts.begin() + last + 1);
        m_phrases.lengths.erase(m_phrases.lengths.begin() + first, m_phrases.lengths.begin() + last + 1);
        m_phrases.rows = m_phrases.starts.size();
    } else if (m_phrases.rows > 0) {
        // Made in part: begun again when next needed.
        const bool preparing = m_preparing.isActive();
        dropPhraseText();
        if (preparing)
            m_preparing.start();
    }
    const Removal removal = std::exchange(m_removal, Removal::None);
    if (removal == Removal::Same || removal == Removal::Shown)
        endRemoveRows();
    else if (removal == Removal::Reset)
        endResetModel();
}

void ShownResultsModel::sourceDataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (m_settingChecks)
        return;
    if (!isActive()) {
        Q_EMIT dataChanged(
            index(topLeft.row(), topLeft.column()), index(bottomRight.row(), bottomRight.column()), roles);
    } else if (!m_shown.empty()) {
        // The changed rows may lie anywhere in the shown order; the view repaints what it shows.
        Q_EMIT dataChanged(index(0, topLeft.column()), index(rowCount() - 1, bottomRight.column()), roles);
    }
}

bool ShownResultsModel::isChecked(int row) const
{
    return m_source.isChecked(sourceRow(row));
}

void ShownResultsModel::setCheckedRange(int first, int last, bool checked)
{
    if (first < 0 || last < first || last >= rowCount())
        return;
    if (!isActive())
        return m_source.setCheckedRange(first, last, checked);
    std::vector<int> rows;
    for (int row = first; row <= last; ++row)
        rows.push_back(sourceRow(row));
    std::sort(rows.begin(), rows.end());
    // One change per run of neighbouring model rows, and one notice for all of them.
    m_settingChecks = true;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i + 1;
        while (j < rows.size() && rows[j] == rows[j - 1] + 1)
            ++j;
        m_source.setCheckedRange(rows[i], rows[j - 1], checked);
        i = j;
    }
    m_settingChecks = false;
    Q_EMIT dataChanged(index(first, 0), index(last, 0), { Qt::CheckStateRole });
}

void ShownResultsModel::setCheckedRows(const QItemSelection& rows, bool checked)
{
    for (const QItemSelectionRange& range : rows)
        setCheckedRange(range.top(), range.bottom(), checked);
}

void ShownResultsModel::toggleCheckedRows(const QItemSelection& rows)
{
    const int shownRows = rowCount();
    const bool allChecked = std::all_of(rows.begin(), rows.end(), [&](const QItemSelectionRange& range) {
        for (int row = std::max(range.top(), 0); row <= std::min(range.bottom(), shownRows - 1); ++row) {
            if (!isChecked(row))
                return false;
        }
        return true;
    });
    setCheckedRows(rows, !allChecked);
}

PhraseTable ShownResultsModel::shownTable() const
{
    return isActive() ? m_source.table().selectRows(m_shown) : m_source.table();
}

std::vector<bool> ShownResultsModel::shownCheckedFlags() const
{
    if (!isActive())
        return m_source.checkedFlags();
    std::vector<bool> flags(m_shown.size());
    for (std::size_t row = 0; row < m_shown.size(); ++row)
        flags[row] = m_source.isChecked(int(m_shown[row]));
    return flags;
}

} // namespace lexomira
