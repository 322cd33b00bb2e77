#include "shell/Prompter.h"

#include <QMessageBox>

namespace lexomira {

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
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool MessageBoxPrompter::askYesNo(const QString& caption, const QString& text)
{
    QMessageBox box(
        QMessageBox::NoIcon, caption, displayText(text), QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

} // namespace lexomira
