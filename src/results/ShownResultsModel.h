// The results list as the user has it shown: the rows of a ResultsModel filtered by a typed text and
// sorted by a column. With no filter and no sort every row passes through in the model's own order, so
// the list and everything taken from it are exactly the model's.
#pragma once

#include "counting/PhraseTable.h"

#include <QAbstractTableModel>
#include <QItemSelection>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lexomira {

class ResultsModel;

class ShownResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ShownResultsModel(ResultsModel& source, QObject* parent = nullptr);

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
    // Makes the phrase texts the filter searches, so that the first key typed need not wait for them:
    // for when the filter field is about to be used. They are made a slice of rows at a time from the
    // event loop, so that the window answers meanwhile; a key typed before the end finishes them.
    void preparePhraseText();
    bool isPhraseTextReady() const { return m_phrases.built; }
    // Rows made per slice (100,000 unless set).
    void setPreparingSlice(std::size_t rows) { m_preparingSlice = std::max<std::size_t>(rows, 1); }
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // A filter or a sort is switched on, so the shown rows may differ from the model's.
    bool isActive() const { return m_sortColumn >= 0 || !m_needle.empty(); }

    // The model's row for a shown row.
    int sourceRow(int row) const { return isActive() ? int(m_shown[std::size_t(row)]) : row; }
    bool isChecked(int row) const;
    // Sets the flag of the shown rows [first, last].
    void setCheckedRange(int first, int last, bool checked);
    // Sets the flag of the shown rows a selection covers (whole rows: its columns do not matter), with one
    // change notice per range of the selection.
    void setCheckedRows(const QItemSelection& rows, bool checked);
    // Ticks every row of the selection unless all of them are ticked already; then unticks them all.
    void toggleCheckedRows(const QItemSelection& rows);

    // The rows as shown and their checked flags, for the exports.
    PhraseTable shownTable() const;
    std::vector<bool> shownCheckedFlags() const;

private:
    // The phrases of all rows as UTF-8, built when a filter first needs them.
    struct PhraseText {
        std::string text;
        std::vector<std::uint64_t> starts;
        std::vector<std::uint32_t> lengths;
        std::size_t rows = 0; // made so far
        bool built = false;
    };

    void connectSource();
    void beginSourceReset();
    void endSourceReset();
    void sourceRowsAboutToBeRemoved(int first, int last);
    void sourceRowsRemoved(int first, int last);
    void sourceDataChanged(
        const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void resort();
    void sortByPhrase();
    // Recomputes the shown rows; narrowing filters the rows shown now rather than all rows.
    void refilter(bool narrowing);
    // Makes the phrase texts of up to `rows` further rows.
    void buildPhraseText(std::size_t rows = SIZE_MAX);
    void dropPhraseText();

    ResultsModel& m_source;
    std::string m_needle; // the filter text in lower case, as UTF-8
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::vector<std::uint32_t> m_sorted; // every model row in the sorted order; empty when not sorted
    std::vector<std::uint32_t> m_shown; // the shown rows' model rows, while active
    PhraseText m_phrases;
    QTimer m_preparing;
    std::size_t m_preparingSlice = 100000;
    // How a removal in the model is passed on: as the same rows, as one shown row, or as a reset.
    enum class Removal { None, Same, Shown, Reset } m_removal = Removal::None;
    bool m_settingChecks = false;
};

} // namespace lexomira
