#include "shell/OccurrencesDialog.h"

#include "results/ConcordanceModel.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace lexomira {
namespace {

// The phrase column stands out; the words before it are cut on their left, next to which the
// phrase stays.
class KeywordDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.column() == ConcordanceModel::Phrase) {
            option->font.setBold(true);
            option->backgroundBrush = QColor(255, 232, 130);
        } else if (index.column() == ConcordanceModel::Left) {
            option->textElideMode = Qt::ElideLeft;
        }
    }
};

QString summary(const Concordance& concordance)
{
    const QString occurrences = concordance.size() == 1
        ? QStringLiteral("1 occurrence")
        : QStringLiteral("%1 occurrences").arg(QLocale().toString(qulonglong(concordance.size())));
    const QString documents = concordance.documentCount() == 1
        ? QStringLiteral("1 document")
        : QStringLiteral("%1 documents").arg(QLocale().toString(qulonglong(concordance.documentCount())));
    return QStringLiteral("%1 of \u201c%2\u201d in %3").arg(occurrences, concordance.phrase(), documents);
}

} // namespace

OccurrencesDialog::OccurrencesDialog(Concordance concordance, QWidget* parent)
    : QDialog(parent, Qt::Window)
    , m_list(new QTableView(this))
{
    setObjectName(QStringLiteral("OccurrencesDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    const QString phrase = concordance.phrase();
    setWindowTitle(QStringLiteral("Occurrences of \u201c%1\u201d").arg(phrase));
    auto* label = new QLabel(summary(concordance), this);
    label->setObjectName(QStringLiteral("OccurrenceCount"));

    m_list->setObjectName(QStringLiteral("OccurrenceList"));
    m_list->setModel(new ConcordanceModel(std::move(concordance), m_list));
    m_list->setItemDelegate(new KeywordDelegate(m_list));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setWordWrap(false);
    m_list->setShowGrid(false);
    m_list->verticalHeader()->hide();
    // Every row is one line high, so that the view never measures 100,000 rows.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(ConcordanceModel::Document, 190);
    m_list->setColumnWidth(ConcordanceModel::Left, 290);
    m_list->setColumnWidth(ConcordanceModel::Phrase, 160);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(900, 420);
}

} // namespace lexomira
