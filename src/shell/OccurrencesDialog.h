// The occurrences of one phrase in context: a window of its own listing each occurrence's document,
// the words before it, the phrase (highlighted) and the words after it.
#pragma once

#include "counting/Concordance.h"

#include <QDialog>

class QTableView;

namespace lexomira {

class OccurrencesDialog : public QDialog {
    Q_OBJECT

public:
    // A window of its own, deleted when closed.
    OccurrencesDialog(Concordance concordance, QWidget* parent);

    QTableView* list() const { return m_list; }

private:
    QTableView* m_list;
};

} // namespace lexomira
