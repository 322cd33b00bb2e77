#include "shell/FileChooser.h"

#include <QFileDialog>

namespace lexomira {

QStringList DialogFileChooser::openFileNames(const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileNames(m_parent, title, QString(), filter);
}

QString DialogFileChooser::saveFileName(const QString& title, const QString& filter)
{
    return QFileDialog::getSaveFileName(m_parent, title, QString(), filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

} // namespace lexomira
