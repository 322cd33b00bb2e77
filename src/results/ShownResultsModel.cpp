/*
 * Presents a ResultsModel's rows through a ShownOrder: each shown row is mapped to a model row by
 * sourceRow, and data, flags, edits and checks all go through that mapping. A new sort, filter
 * text or longest-only setting calls reorder, which stops any worker and builds a fresh ShownOrder
 * inside one model reset. That order is either filled at once or, for large tables, handed to a
 * worker thread. While the worker runs, a timer polls the order's atomic counters and announces
 * newly found rows as inserts, or a completed sort as a reset. Source signals become resets,
 * single-row removals or passed-on notices, and the kept longest-only flags and sorted rows are
 * renumbered when model rows go.
 */
#include "results/ShownResultsModel.h"

#include "results/ResultsModel.h"

#include <algorithm>
#include <utility>

namespace lexomira {
namespace {

// Drops the model rows [first, last] from `count` shown rows and renumbers the rows after them; returns
// how many stay.
std::size_t removeSourceRows(std::uint32_t* rows, std::size_t count, int first, int last)
{
    // Kept rows are compacted in place in their order, and those above the range shift down by its
    // size: rows {1, 5, 3, 8} with first 3 and last 5 drop 5 and 3, turn 8 into 5, and return 2.
    const auto low = std::uint32_t(first), high = std::uint32_t(last);
    const auto removed = high - low + 1;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t row = rows[i];
        if (row < low)
            rows[kept++] = row;
        else if (row > high)
            rows[kept++] = row - removed;
    }
    return kept;
}

// The first `rows` milliseconds a worker runs, the list is told of its rows once; then ten times a second.
constexpr int firstShowMs = 10;
constexpr int showEveryMs = 100;

} // namespace

ShownResultsModel::ShownResultsModel(ResultsModel& source, QObject* parent)
    : QAbstractTableModel(parent)
    , m_source(source)
{
    connectSource();
    // The timer runs only between startWorker and the end of the worker, so polling costs nothing
    // while no worker exists.
    connect(&m_progress, &QTimer::timeout, this, &ShownResultsModel::showProgress);
}

ShownResultsModel::~ShownResultsModel()
{
    // The worker reads the source's table and the shared order, so it must be stopped and joined
    // before the model goes; a still joinable std::thread would also end the program when
    // destroyed.
    stopWorker();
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
    // A layout change may move model rows, which would leave every stored model row number
    // pointing at the wrong row, so it is handled as a reset.
    connect(
        &m_source, &QAbstractItemModel::layoutAboutToBeChanged, this, &ShownResultsModel::beginSourceReset);
    connect(&m_source, &QAbstractItemModel::layoutChanged, this, &ShownResultsModel::endSourceReset);
    // Removals are handled row by row rather than reset, so deleting one row keeps the view's
    // scroll position and selection.
    connect(&m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) { sourceRowsAboutToBeRemoved(first, last); });
    connect(&m_source, &QAbstractItemModel::rowsRemoved, this,
        [this](const QModelIndex&, int first, int last) { sourceRowsRemoved(first, last); });
    connect(&m_source, &QAbstractItemModel::dataChanged, this, &ShownResultsModel::sourceDataChanged);
    connect(&m_source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

std::size_t ShownResultsModel::shownRowCount() const
{
    // Only the rows already announced to the view count, not the worker's `found`, so rows the
    // worker has written but showProgress has not yet inserted stay hidden.
    if (m_order && m_order->filtering)
        return m_filteredRows;
    return std::size_t(m_source.rowCount());
}

int ShownResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(shownRowCount());
}

int ShownResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source.columnCount();
}

int ShownResultsModel::sourceRow(int row) const
{
    if (!m_order)
        return row;
    if (m_order->filtering)
        return int(m_order->shown[std::size_t(row)]);
    // Until `m_sortShown` is set, `sorted` may still be written by the worker, so the model's
    // order is shown instead.
    return m_sortShown ? int(m_order->sorted[std::size_t(row)]) : row;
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
    // The model rows are all gathered before any removal, because each removal changes which model
    // row a shown row maps to.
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
    // Any column below -1 is treated as -1, the model's own order; a column past the last is
    // ignored.
    m_sortColumn = std::max(column, -1);
    m_sortOrder = order;
    reorder(false);
}

void ShownResultsModel::setFilterText(const QString& text)
{
    // Lowering first makes a change of case alone, such as "Cat" after "cat", a no-op.
    const QString lower = text.toLower();
    if (lower == m_filterText)
        return;
    // A longer text that holds the last one can only match rows shown now.
    const bool narrowing = !m_filterText.isEmpty() && lower.contains(m_filterText);
    m_filterText = lower;
    reorder(narrowing);
}

void ShownResultsModel::setLongestOnly(bool longestOnly)
{
    if (longestOnly == m_longestOnly)
        return;
    m_longestOnly = longestOnly;
    // Switching it off shows rows it hid; switching it on can only hide rows.
    reorder(longestOnly && !m_filterText.isEmpty());
}

void ShownResultsModel::reorder(bool narrowing)
{
    // The worker is stopped before the reset so it is not writing the order while the view drops
    // it, and started only after the reset so its inserts follow it.
    stopWorker();
    beginResetModel();
    const bool background = prepareOrder(narrowing);
    endResetModel();
    if (background)
        startWorker();
}

bool ShownResultsModel::prepareOrder(bool narrowing)
{
    // The old order is taken out first, so it can lend its finished work to the new one.
    const std::shared_ptr<ShownOrder> previous = std::exchange(m_order, nullptr);
    m_filteredRows = 0;
    m_sortShown = false;
    if (!isActive())
        return false;
    const PhraseTable& table = m_source.table();
    auto order = std::make_shared<ShownOrder>();
    order->sortColumn = m_sortColumn;
    order->sortOrder = m_sortOrder;
    if (!m_filterText.isEmpty() && table.vocabulary())
        order->filter = PhraseFilter(m_filterText, *table.vocabulary());
    order->longestOnly = m_longestOnly;
    // Flags are taken only from an order that finished, so flags from an interrupted order are not
    // carried over.
    if (previous && previous->finished && previous->longestRows)
        m_longestRows = previous->longestRows;
    order->longestRows = m_longestRows;
    order->filtering = !m_filterText.isEmpty() || m_longestOnly;
    const bool sameSort
        = previous && previous->sortColumn == m_sortColumn && previous->sortOrder == m_sortOrder;
    // A finished sort for the same column and direction is moved over instead of made again; this
    // needs a real column, since -1 has no sorted rows.
    if (sameSort && m_sortColumn >= 0 && previous->sortReady) {
        order->sorted = std::move(previous->sorted);
        order->sortReady = true;
    }
    // Reusing the old result needs the old order to have filtered with the same sort and to have
    // finished, so that its first `found` rows are complete and already in the new shown order.
    if (narrowing && order->filtering && sameSort && previous->filtering && previous->finished) {
        order->shown = std::move(previous->shown);
        order->candidates = previous->found;
        order->narrowing = true;
    }
    m_order = order;
    // A reused sort is shown at once, even when a worker will do the filtering.
    m_sortShown = order->sortReady;
    // With the default limit of 200,000, a table of 200,001 rows goes to the worker; one of
    // 200,000 is ordered here, before endResetModel, so the view gets it whole.
    if (table.size() > m_backgroundRows)
        return true;
    makeShownOrder(table, *order);
    m_filteredRows = order->found;
    m_sortShown = order->sortReady;
    return false;
}

void ShownResultsModel::startWorker()
{
    const std::shared_ptr<ShownOrder> order = m_order;
    const PhraseTable& table = m_source.table();
    // The table is changed only on this thread, and never before the worker has been stopped.
    m_worker = std::thread([order, &table] { makeShownOrder(table, *order); });
    // The first poll comes after 10 ms; showProgress then stretches the interval to 100 ms.
    m_progress.start(firstShowMs);
    Q_EMIT updatingChanged(true);
}

void ShownResultsModel::stopWorker()
{
    if (!m_worker.joinable())
        return;
    // `m_order` is the order the worker holds, because no new order is made until the worker has
    // been stopped.
    m_order->stop = true;
    m_worker.join();
    m_progress.stop();
    Q_EMIT updatingChanged(false);
}

void ShownResultsModel::finishUpdating()
{
    if (!m_worker.joinable())
        return;
    // Joined without setting `stop`, so the worker runs to completion; showProgress then announces
    // every row it found and ends the updating state.
    m_worker.join();
    showProgress();
}

void ShownResultsModel::showProgress()
{
    m_progress.setInterval(showEveryMs);
    if (!m_order)
        return;
    // `finished` is read before `found`, so when it is true the count read next is final and no
    // rows are missed when the timer stops.
    const bool finished = m_order->finished.load(std::memory_order_acquire);
    if (m_order->filtering) {
        const std::size_t found = m_order->found.load(std::memory_order_acquire);
        // New rows are only ever appended: with 120 rows announced and 450 found, rows 120 to 449
        // are inserted.
        if (found > m_filteredRows) {
            beginInsertRows({}, int(m_filteredRows), int(found - 1));
            m_filteredRows = found;
            endInsertRows();
        }
    } else if (m_sortColumn >= 0 && !m_sortShown && m_order->sortReady.load(std::memory_order_acquire)) {
        beginResetModel();
        m_sortShown = true;
        endResetModel();
    }
    // Also reached after finishUpdating has joined the worker, so that the timer stops and the end
    // of updating is signalled.
    if ((finished || !m_worker.joinable()) && m_progress.isActive()) {
        if (m_worker.joinable())
            m_worker.join();
        m_progress.stop();
        Q_EMIT updatingChanged(false);
    }
}

void ShownResultsModel::beginSourceReset()
{
    stopWorker();
    beginResetModel();
}

void ShownResultsModel::endSourceReset()
{
    m_order.reset(); // made for other rows
    // The flags were judged among the old rows, so they are dropped and made again by the new
    // order.
    m_longestRows.reset();
    const bool background = prepareOrder(false);
    endResetModel();
    if (background)
        startWorker();
}

void ShownResultsModel::sourceRowsAboutToBeRemoved(int first, int last)
{
    if (!isActive()) {
        // With no sort or filter the shown rows are the model's, so the same range is removed.
        m_removal = Removal::Same;
        beginRemoveRows({}, first, last);
        return;
    }
    // A running worker would be writing the rows being renumbered, and several model rows may be
    // scattered among the shown rows, so either case becomes a reset.
    if (m_worker.joinable() || first != last) {
        // Begun again once the rows are gone.
        stopWorker();
        m_removal = Removal::Reset;
        beginResetModel();
        return;
    }
    const std::uint32_t* rows = m_order->filtering ? m_order->shown.get()
        : m_sortShown                              ? m_order->sorted.data()
                                                   : nullptr;
    const std::size_t count = shownRowCount();
    std::size_t shown = std::size_t(first);
    if (rows != nullptr)
        shown = std::size_t(std::find(rows, rows + count, std::uint32_t(first)) - rows);
    // A model row the filter left out is not shown, so its removal needs no notice to the view.
    m_removal = shown == count ? Removal::None : Removal::Shown;
    if (m_removal == Removal::Shown)
        beginRemoveRows({}, int(shown), int(shown));
}

void ShownResultsModel::sourceRowsRemoved(int first, int last)
{
    const Removal removal = std::exchange(m_removal, Removal::None);
    // The longest-only flags follow the rows that stay.
    if (m_order && m_order->longestRows)
        m_longestRows = m_order->longestRows;
    // The flags are shared read-only with orders, so a copy is edited; flags for 10 rows lose rows
    // 3 and 4 and become 8.
    if (m_longestRows && std::size_t(last) < m_longestRows->size()) {
        auto flags = std::make_shared<std::vector<bool>>(*m_longestRows);
        flags->erase(flags->begin() + first, flags->begin() + last + 1);
        m_longestRows = flags;
        if (m_order)
            m_order->longestRows = m_longestRows;
    }
    // The sorted rows are renumbered even while a filter is on, so a later reorder can still reuse
    // them.
    if (m_order && m_order->sortReady) {
        std::vector<std::uint32_t>& sorted = m_order->sorted;
        sorted.resize(removeSourceRows(sorted.data(), sorted.size(), first, last));
    }
    if (removal == Removal::Reset) {
        const bool background = prepareOrder(false);
        endResetModel();
        if (background)
            startWorker();
        return;
    }
    if (m_order) {
        if (m_order->filtering) {
            // `found` is set to match, so the order and the count the view was told stay in step.
            m_filteredRows = removeSourceRows(m_order->shown.get(), m_filteredRows, first, last);
            m_order->found = m_filteredRows;
        }
    }
    // Only removals that began a removal end one; None began nothing.
    if (removal == Removal::Same || removal == Removal::Shown)
        endRemoveRows();
}

void ShownResultsModel::sourceDataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // While checks are being set, the source's notice for each run is held back, because
    // setCheckedRange sends one notice of its own.
    if (m_settingChecks)
        return;
    if (!isActive()) {
        Q_EMIT dataChanged(
            index(topLeft.row(), topLeft.column()), index(bottomRight.row(), bottomRight.column()), roles);
    } else if (rowCount() > 0) {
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
    if (!isActive() || (!m_order->filtering && !m_sortShown))
        return m_source.setCheckedRange(first, last, checked);
    // The model rows in model order, to set in runs of neighbours: sorted when few, marked when many
    // (Ctrl+A on a long list), which takes a bit per model row and no sort.
    std::vector<std::pair<int, int>> runs;
    const auto addRow = [&runs](int row) {
        if (!runs.empty() && runs.back().second + 1 == row)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    };
    // Shown rows 0 to 2 mapping to model rows 9, 4 and 5 sort to 4, 5, 9 and give the runs (4, 5)
    // and (9, 9).
    if (last - first < (1 << 16)) {
        std::vector<int> rows;
        rows.reserve(std::size_t(last - first + 1));
        for (int row = first; row <= last; ++row)
            rows.push_back(sourceRow(row));
        std::sort(rows.begin(), rows.end());
        for (const int row : rows)
            addRow(row);
    } else {
        std::vector<bool> marked(std::size_t(m_source.rowCount()), false);
        for (int row = first; row <= last; ++row)
            marked[std::size_t(sourceRow(row))] = true;
        for (std::size_t row = 0; row < marked.size(); ++row) {
            if (marked[row])
                addRow(int(row));
        }
    }
    // One notice for all of them, here in the shown rows.
    m_settingChecks = true;
    m_source.setCheckedRanges(runs, checked);
    m_settingChecks = false;
    // The notice covers the shown rows first to last in the check column, whichever model rows
    // they came from.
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
    // Each range is clamped to the rows shown now, so a selection reaching past the end is still
    // judged on the rows that exist.
    const bool allChecked = std::all_of(rows.begin(), rows.end(), [&](const QItemSelectionRange& range) {
        for (int row = std::max(range.top(), 0); row <= std::min(range.bottom(), shownRows - 1); ++row) {
            if (!isChecked(row))
                return false;
        }
        return true;
    });
    setCheckedRows(rows, !allChecked);
}

PhraseTable ShownResultsModel::shownTable()
{
    // Waiting first means an export holds every row the filter keeps, not just the part found so
    // far.
    finishUpdating();
    if (!isActive())
        return m_source.table();
    std::vector<std::uint32_t> rows(shownRowCount());
    for (std::size_t row = 0; row < rows.size(); ++row)
        rows[row] = std::uint32_t(sourceRow(int(row)));
    return m_source.table().selectRows(rows);
}

std::vector<bool> ShownResultsModel::shownCheckedFlags()
{
    // Waits for the same reason as shownTable, so the flags line up with the rows it exports.
    finishUpdating();
    if (!isActive())
        return m_source.checkedFlags();
    std::vector<bool> flags(shownRowCount());
    for (std::size_t row = 0; row < flags.size(); ++row)
        flags[row] = m_source.isChecked(sourceRow(int(row)));
    return flags;
}

} // namespace lexomira
