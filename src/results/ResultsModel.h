// The results list as a model: one row per phrase of a PhraseTable, three text columns and a checked
// flag per row. Cell texts are made when a view asks for them, so a million rows cost little.
#pragma once

#include "counting/PhraseTable.h"

#include <QAbstractTableModel>

#include <optional>
#include <utility>
#include <vector>

namespace lexomira {

class ResultsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ResultsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    // A fourth column "Range": the number of documents of each row's phrase (empty when the rows were
    // counted without ranges). Off by default.
    void setShowsRange(bool shows);
    bool showsRange() const { return m_showsRange; }

    // Replaces all rows in one reset; every new row starts unchecked.
    void setTable(PhraseTable table);
    void clear();

    // The cell texts: the phrase with one leading space, the word count, the frequency. The edit role
    // gives them exactly; the display role shows control characters as visible marks.
    QString cellText(int row, int column) const;
    static QString visibleText(QString text);

    bool isChecked(int row) const { return m_checked[std::size_t(row)]; }
    void setChecked(int row, bool checked);
    // Sets the flag of the rows [first, last] with one change notice.
    void setCheckedRange(int first, int last, bool checked);
    // Sets the flag of the rows of each range [first, last], in order, with one change notice for all.
    void setCheckedRanges(const std::vector<std::pair<int, int>>& ranges, bool checked);
    const std::vector<bool>& checkedFlags() const { return m_checked; }
    const PhraseTable& table() const { return m_table; }

    // The checked rows as aligned text (no text at all for an empty list).
    std::optional<QString> renderCheckedRows() const;

private:
    PhraseTable m_table;
    std::vector<bool> m_checked;
    bool m_showsRange = false;
};

} // namespace lexomira
