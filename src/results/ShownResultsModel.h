// The results list as the user has it shown: the rows of a ResultsModel filtered by a typed text and
// sorted by a column. With no filter and no sort every row passes through in the model's own order, so
// the list and everything taken from it are exactly the model's.
//
// A long list is sorted and filtered on a worker thread, so that the window answers throughout: the rows
// a filter keeps are added to the list as they are found, a sort is shown once it is complete, and a new
// text or sort gives up the work under way and starts again. Four bytes per shown row, and no phrase's
// text is made to filter it.
#pragma once

#include "counting/PhraseTable.h"
#include "results/ShownOrder.h"

#include <QAbstractTableModel>
#include <QItemSelection>
#include <QTimer>

#include <memory>
#include <thread>
#include <vector>

namespace lexomira {

class ResultsModel;

class ShownResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ShownResultsModel(ResultsModel& source, QObject* parent = nullptr);
    ~ShownResultsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;
    // Sorts by a column, the phrase column in phrase order and the others as numbers; rows that tie keep
    // the model's order. Column -1 goes back to the model's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Shows only the rows whose phrase holds text, ignoring case; an empty text shows every row.
    void setFilterText(const QString& text);
    // Shows only the rows that no longer row holds and is met as often as (LongestPhrases.h), judged
    // among the model's rows as they were when it was switched on or the rows were last replaced.
    void setLongestOnly(bool longestOnly);
    bool isLongestOnly() const { return m_longestOnly; }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // A filter or a sort is switched on, so the shown rows may differ from the model's.
    bool isActive() const { return m_sortColumn >= 0 || !m_filterText.isEmpty() || m_longestOnly; }

    // Lists of more rows than this are sorted and filtered on a worker thread (200,000 unless set).
    void setBackgroundRows(std::size_t rows) { m_backgroundRows = rows; }
    // The worker is still sorting or filtering: the list shows what it has so far.
    bool isUpdating() const { return m_worker.joinable(); }
    // Waits for the worker and shows all the rows it found.
    void finishUpdating();

    // The model's row for a shown row.
    int sourceRow(int row) const;
    bool isChecked(int row) const;
    // Sets the flag of the shown rows [first, last].
    void setCheckedRange(int first, int last, bool checked);
    // Sets the flag of the shown rows a selection covers (whole rows: its columns do not matter), with one
    // change notice per range of the selection.
    void setCheckedRows(const QItemSelection& rows, bool checked);
    // Ticks every row of the selection unless all of them are ticked already; then unticks them all.
    void toggleCheckedRows(const QItemSelection& rows);

    // The rows as shown and their checked flags, for the exports: they wait for the worker first.
    PhraseTable shownTable();
    std::vector<bool> shownCheckedFlags();

Q_SIGNALS:
    // The worker started or ended.
    void updatingChanged(bool updating);

private:
    void connectSource();
    void beginSourceReset();
    void endSourceReset();
    void sourceRowsAboutToBeRemoved(int first, int last);
    void sourceRowsRemoved(int first, int last);
    void sourceDataChanged(
        const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    // Orders the rows anew for the current sort and filter, in one reset of the list.
    void reorder(bool narrowing);
    // Sets up the order between the two halves of a reset; true when a worker is to make it.
    bool prepareOrder(bool narrowing);
    void startWorker();
    void stopWorker();
    // Shows what the worker has made since the last call.
    void showProgress();
    std::size_t shownRowCount() const;

    ResultsModel& m_source;
    QString m_filterText;
    bool m_longestOnly = false;
    // The longest-only rule's flags for the model's rows, once an order has made them.
    std::shared_ptr<const std::vector<bool>> m_longestRows;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::shared_ptr<ShownOrder> m_order; // none while every row passes through
    std::size_t m_filteredRows = 0; // rows of a filter's result the list has been told of
    bool m_sortShown = false; // the list shows the sorted order (until then, the model's)
    std::size_t m_backgroundRows = 200000;
    std::thread m_worker;
    QTimer m_progress;
    // How a removal in the model is passed on: as the same rows, as one shown row, or as a reset.
    enum class Removal { None, Same, Shown, Reset } m_removal = Removal::None;
    bool m_settingChecks = false;
};

} // namespace lexomira
