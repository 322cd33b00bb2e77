#include "shell/FileChooser.h"

#include "shell/OpenFilesDialog.h"

namespace lexomira {

QStringList DialogFileChooser::openFileNames(const QString& title, const QString& filter)
{
    return OpenFilesDialog::getOpenFileNames(m_parent, title, filter);
}

} // namespace lexomira
