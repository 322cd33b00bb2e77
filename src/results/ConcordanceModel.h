// The occurrences of one phrase as a model for a list: document, left context, phrase, right context.
// Lines are made when a view asks for them, so a phrase met 100,000 times fills no 100,000 items.
#pragma once

#include "counting/Concordance.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

namespace lexomira {

class ConcordanceModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Document, Left, Phrase, Right };

    explicit ConcordanceModel(Concordance concordance, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The display role shows the document's file name and control characters as marks; the tool tip
    // gives the document's full path; the left context is right-aligned so that phrases line up.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts the lines by the words next to the phrase, as concordancers do: Left by the word before it,
    // then the one before that, and so on; Right by the word after it and onwards. Words compare by their
    // UTF-16 code units, a missing word first; ties keep the document order. Any other column goes back
    // to the document order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    const Concordance& concordance() const { return m_concordance; }
    // The occurrence a row shows (an index into the concordance).
    std::uint32_t occurrence(int row) const
    {
        return m_order.empty() ? std::uint32_t(row) : m_order[std::size_t(row)];
    }

private:
    Concordance m_concordance;
    std::vector<std::uint32_t> m_order; // the occurrence of each row; empty: the document order
};

} // namespace lexomira
