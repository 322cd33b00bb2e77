/*
 * Shows the chooser's dialogs modally over m_parent, which stays null until the constructor or
 * setParent gives it a window.
 */
#include "shell/DialogFileChooser.h"

#include "shell/OpenFilesDialog.h"

namespace lexomira {

QStringList DialogFileChooser::openFileNames(const QString& title, const QString& filter)
{
    return OpenFilesDialog::getOpenFileNames(m_parent, title, filter);
}

QString DialogFileChooser::saveFileName(const QString& title, const QString& filter)
{
    // With DontConfirmOverwrite the dialog itself asks nothing when the chosen file already
    // exists.
    return QFileDialog::getSaveFileName(
        m_parent, title, QString(), filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString DialogFileChooser::existingDirectory(const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(m_parent, title, startFolder, QFileDialog::ShowDirsOnly);
}

} // namespace lexomira
