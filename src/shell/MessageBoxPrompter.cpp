/*
 * Shows the program's messages and yes/no questions as modal dialogs over m_parent, after
 * displayText has turned each CR LF and lone CR into LF. showMessage chooses by line count: more
 * than 20 line breaks go to a plain dialog with a read-only, scrollable text field, and anything
 * shorter goes to a QMessageBox that widen holds at least minimumWidth wide. askYesNo always uses
 * the message box and gives true only for Yes.
 */
#include "shell/MessageBoxPrompter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

namespace lexomira {
namespace {

// A message box sizes itself to its text and ignores a minimum width; a spacer across its layout holds
// it open instead.
void widen(QMessageBox& box)
{
    // Plain text, so a message holding "<" or "&" is never read as rich text.
    box.setTextFormat(Qt::PlainText);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The spacer takes a new last row spanning every column and has zero height, so it adds
        // width only.
        grid->addItem(
            new QSpacerItem(MessageBoxPrompter::minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
}

} // namespace

QString MessageBoxPrompter::displayText(const QString& text)
{
    QString shown = text;
    // CR LF must go first; otherwise "a\r\nb" would become "a\n\nb", with a blank line between.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

namespace {

// A message too long for a box, such as a report listing many documents: the text in a scrollable field.
void showLongMessage(QWidget* parent, const QString& caption, const QString& text, bool warning)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    if (warning) {
        auto* icon = new QLabel(&dialog);
        const int size = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon);
    }
    auto* field = new QPlainTextEdit(text, &dialog);
    field->setReadOnly(true);
    // Each report line stays on one line; long ones scroll sideways instead of wrapping.
    field->setLineWrapMode(QPlainTextEdit::NoWrap);
    field->setMinimumSize(560, 320);
    row->addWidget(field);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}

} // namespace

void MessageBoxPrompter::showMessage(const QString& caption, const QString& text, Icon icon)
{
    const QString shown = displayText(text);
    // For example, 21 line breaks (22 lines) open the scrollable dialog, while 20 still fit a
    // message box.
    if (shown.count(u'\n') > 20) {
        showLongMessage(m_parent, caption, shown, icon == Icon::Warning);
        return;
    }
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, caption, shown,
        QMessageBox::Ok, m_parent);
    widen(box);
    box.exec();
}

bool MessageBoxPrompter::askYesNo(const QString& caption, const QString& text)
{
    QMessageBox box(
        QMessageBox::NoIcon, caption, displayText(text), QMessageBox::Yes | QMessageBox::No, m_parent);
    widen(box);
    // Any result but Yes gives false.
    return box.exec() == QMessageBox::Yes;
}

} // namespace lexomira
