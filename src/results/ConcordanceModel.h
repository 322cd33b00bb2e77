// The occurrences of one phrase as a model for a list: document, left context, phrase, right context.
// Lines are made when a view asks for them, so a phrase met 100,000 times fills no 100,000 items.
#pragma once

#include "counting/Concordance.h"

#include <QAbstractTableModel>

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

private:
    Concordance m_concordance;
};

} // namespace lexomira
