#include "shell/Prompter.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace lexomira {
namespace {

// A message box sizes itself to its text and ignores a minimum width; a spacer across its layout holds
// it open instead.
void widen(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(
            new QSpacerItem(MessageBoxPrompter::minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
}

} // namespace

QString MessageBoxPrompter::displayText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

void MessageBoxPrompter::showMessage(const QString& caption, const QString& text, Icon icon)
{
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon, caption,
        displayText(text), QMessageBox::Ok, m_parent);
    widen(box);
    box.exec();
}

bool MessageBoxPrompter::askYesNo(const QString& caption, const QString& text)
{
    QMessageBox box(
        QMessageBox::NoIcon, caption, displayText(text), QMessageBox::Yes | QMessageBox::No, m_parent);
    widen(box);
    return box.exec() == QMessageBox::Yes;
}

} // namespace lexomira
