/*
 * Opens the plain desktop file and folder dialogs over m_parent.
 */
#include "shell/FileChooser.h"

#include <QFileDialog>

namespace lexomira {

QStringList DialogFileChooser::openFileNames(const QString& title, const QString& filter)
{
    // An empty start folder lets the dialog choose its own.
    return QFileDialog::getOpenFileNames(m_parent, title, QString(), filter);
}

QString DialogFileChooser::existingDirectory(const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(m_parent, title, startFolder, QFileDialog::ShowDirsOnly);
}

} // namespace lexomira
