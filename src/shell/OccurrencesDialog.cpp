/*
 * Builds a window of its own over one phrase's Concordance: a summary label, a table fed by a
 * ConcordanceModel that takes ownership of the concordance, and a button box. Rows map through
 * m_model->occurrence to occurrence numbers, and writeConcordanceLines turns these into text, both
 * for copying the selected rows and for saving every row. Because rows are read through the model,
 * both follow the sort shown. eventFilter catches Ctrl+C on the table so that it copies whole
 * lines. Saving goes through the services: the file chooser, the prompter for the overwrite
 * question and the failure message, and the optional short title.
 */
#include "shell/OccurrencesDialog.h"

#include "results/ConcordanceLines.h"
#include "results/ConcordanceModel.h"
#include "results/FileOutput.h"
#include "shell/commands/FileChooser.h"
#include "shell/commands/Prompter.h"
#include "shell/commands/ShellRules.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace lexomira {
namespace {

// The phrase column stands out, with dark text on its light mark whatever the colour scheme; a long
// phrase is cut in its middle, so that both of its ends show. The words before it are cut on their
// left, next to which the phrase stays.
class KeywordDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base settings come first so that the column tweaks below override them, not the
        // other way round.
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == ConcordanceModel::Phrase) {
            option->font.setBold(true);
            option->backgroundBrush = QColor(255, 232, 130);
            option->palette.setColor(QPalette::Text, Qt::black);
            option->textElideMode = Qt::ElideMiddle;
        } else if (index.column() == ConcordanceModel::Left) {
            option->textElideMode = Qt::ElideLeft;
        }
    }
};

QString summary(const Concordance& concordance)
{
    // Exactly one gets the singular. Other counts use the locale's digit grouping, so 12345 reads
    // "12,345" in an English locale.
    const QString occurrences = concordance.size() == 1
        ? QStringLiteral("1 occurrence")
        : QStringLiteral("%1 occurrences").arg(QLocale().toString(qulonglong(concordance.size())));
    const QString documents = concordance.documentCount() == 1
        ? QStringLiteral("1 document")
        : QStringLiteral("%1 documents").arg(QLocale().toString(qulonglong(concordance.documentCount())));
    return QStringLiteral("%1 of \u201c%2\u201d in %3").arg(occurrences, concordance.phrase(), documents);
}

} // namespace

OccurrencesDialog::OccurrencesDialog(Concordance concordance, QWidget* parent, OccurrencesServices services)
    : QDialog(parent, Qt::Window)
    , m_services(std::move(services))
    , m_list(new QTableView(this))
    , m_model(nullptr)
{
    setObjectName(QStringLiteral("OccurrencesDialog"));
    // Callers create the dialog with new and keep no pointer to it; closing it frees it, together
    // with the model and the concordance.
    setAttribute(Qt::WA_DeleteOnClose);
    const QString phrase = concordance.phrase();
    setWindowTitle(QStringLiteral("Occurrences of \u201c%1\u201d").arg(phrase));
    auto* label = new QLabel(summary(concordance), this);
    label->setObjectName(QStringLiteral("OccurrenceCount"));
    label->setToolTip(QStringLiteral("Click \u201cBefore\u201d or \u201cAfter\u201d to sort by the words "
                                     "next to the phrase, \u201cDocument\u201d for the documents' order."));

    // The concordance is moved into the model here, which is why the phrase and the summary were
    // taken from it above. The model is parented to the list, so it lives as long as the view.
    m_model = new ConcordanceModel(std::move(concordance), m_list);
    m_list->setObjectName(QStringLiteral("OccurrenceList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new KeywordDelegate(m_list));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setWordWrap(false);
    m_list->setShowGrid(false);
    m_list->verticalHeader()->hide();
    // Every row is one line high, so that the view never measures 100,000 rows.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed height of the font's line plus 6 pixels.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(ConcordanceModel::Document, 190);
    m_list->setColumnWidth(ConcordanceModel::Left, 290);
    m_list->setColumnWidth(ConcordanceModel::Phrase, 160);
    // A header click sorts; the lines open in the documents' order.
    m_list->horizontalHeader()->setSortIndicator(ConcordanceModel::Document, Qt::AscendingOrder);
    m_list->setSortingEnabled(true);

    // Ctrl+C and Ctrl+A are the list's keys (see eventFilter); the menu names them.
    auto* copy = new QAction(QStringLiteral("Copy\tCtrl+C"), m_list);
    copy->setObjectName(QStringLiteral("CopyOccurrencesAction"));
    connect(copy, &QAction::triggered, this, &OccurrencesDialog::copySelectedLines);
    auto* selectAll = new QAction(QStringLiteral("Select All\tCtrl+A"), m_list);
    connect(selectAll, &QAction::triggered, m_list, &QTableView::selectAll);
    // With ActionsContextMenu these actions form the list's right-click menu. The "\tCtrl+C" text
    // only names the shortcut; the key itself is handled in eventFilter.
    m_list->addActions({ copy, selectAll });
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_list->installEventFilter(this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Save button exists only with a file chooser, since saveLines calls the chooser and the
    // prompter without checking them.
    if (m_services.fileChooser) {
        QPushButton* save = buttons->addButton(QStringLiteral("Save Lines..."), QDialogButtonBox::ActionRole);
        save->setObjectName(QStringLiteral("SaveOccurrencesButton"));
        save->setToolTip(QStringLiteral("Saves every line as shown, tab-separated, under a header line."));
        connect(save, &QPushButton::clicked, this, &OccurrencesDialog::saveLines);
    }
    // Close and Escape close the window, and WA_DeleteOnClose then deletes it.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(900, 420);
}

QString OccurrencesDialog::selectedLinesText() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows comes in the order the rows were picked. Sorting gives the shown order, so rows
    // picked as 7 then 2 copy as 2, then 7.
    std::sort(rows.begin(), rows.end());
    std::vector<std::uint32_t> occurrences;
    occurrences.reserve(rows.size());
    for (const int row : rows)
        occurrences.push_back(m_model->occurrence(row));
    std::string text;
    writeConcordanceLines(
        m_model->concordance(), occurrences, false, [&](std::string_view piece) { text.append(piece); });
    return QString::fromStdString(text);
}

bool OccurrencesDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The view's own Ctrl+C copies one cell; here it copies the selected lines whole.
    if (watched == m_list && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copySelectedLines();
        // Returning true keeps the view from running its own one-cell copy.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void OccurrencesDialog::copySelectedLines()
{
    const QString text = selectedLinesText();
    // With nothing selected the text is empty, and the clipboard is left as it was.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void OccurrencesDialog::saveLines()
{
    // The caption of both prompts below: the short title when one is given, else the window title.
    const QString title = m_services.shortTitle ? m_services.shortTitle() : windowTitle();
    const QString fileName = m_services.fileChooser->saveFileName(QStringLiteral("Save Occurrences"),
        QStringLiteral("Tab-separated Files (*.tsv);;Text Files (*.txt);;All Files (*)"));
    if (fileName.isEmpty())
        return;
    // An existing file is overwritten only after Yes; No leaves it untouched and nothing is
    // written.
    if (pathExists(fileName)
        && !m_services.prompter->askYesNo(
            title, QStringLiteral("Are you sure you wish to overwrite ") + fileName + QStringLiteral(" ?")))
        return;
    // Every row, read in the model's current order, so the file follows the sort shown.
    std::vector<std::uint32_t> occurrences(std::size_t(m_model->rowCount()));
    for (std::size_t row = 0; row < occurrences.size(); ++row)
        occurrences[row] = m_model->occurrence(int(row));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto failure = saveAtomically(fileName, [&](const Utf8Sink& sink) {
        writeConcordanceLines(m_model->concordance(), occurrences, true, sink);
    });
    // The cursor is restored before the warning appears, so the message box never shows the wait
    // cursor.
    QApplication::restoreOverrideCursor();
    // saveAtomically's result is empty on success; on failure its reason goes into the warning.
    if (failure) {
        m_services.prompter->showMessage(title,
            QStringLiteral("The file \"%1\" cannot be saved: %2").arg(fileName, failure->reason),
            Prompter::Icon::Warning);
    }
}

} // namespace lexomira
