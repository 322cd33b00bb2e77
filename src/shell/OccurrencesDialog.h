// The occurrences of one phrase in context: a window of its own listing each occurrence's document,
// the words before it, the phrase (highlighted) and the words after it. The lines sort by the words
// before or after the phrase (a click on those column headers), the selected ones copy with every column
// (Ctrl+C), and all of them save as a tab-separated file.
#pragma once

#include "counting/Concordance.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QTableView;

namespace lexomira {

class ConcordanceModel;
class FileChooser;
class Prompter;

// The outside world of the window's save command; without a file chooser there is no Save button.
struct OccurrencesServices {
    FileChooser* fileChooser = nullptr;
    Prompter* prompter = nullptr;
    std::function<QString()> shortTitle;
};

class OccurrencesDialog : public QDialog {
    Q_OBJECT

public:
    // A window of its own, deleted when closed.
    OccurrencesDialog(Concordance concordance, QWidget* parent, OccurrencesServices services = {});

    QTableView* list() const { return m_list; }
    // The selected lines as copied: each line's document path, words before, phrase and words after,
    // joined by tabs, in the order shown.
    QString selectedLinesText() const;
    // Asks for a file and writes every line to it in the order shown, under a header line.
    void saveLines();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void copySelectedLines();

    OccurrencesServices m_services;
    QTableView* m_list;
    ConcordanceModel* m_model;
};

} // namespace lexomira
