// File dialogs behind a small interface, so that tests can choose files without a dialog.
#pragma once

#include <QStringList>

namespace lexomira {

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // An open dialog where several files may be chosen; the full paths in the dialog's order, or an
    // empty list when the user cancels. filter is a name filter such as "Word Files (*.doc*)".
    virtual QStringList openFileNames(const QString& title, const QString& filter) = 0;
    // A save dialog that asks nothing itself (the command asks before overwriting) and adds no
    // extension; the full path, or an empty text when the user cancels.
    virtual QString saveFileName(const QString& title, const QString& filter) = 0;
    // A folder dialog offering only file-system folders, opened at startFolder (none when empty); the
    // chosen folder's path, or an empty string when the user cancels.
    virtual QString existingDirectory(const QString& title, const QString& startFolder) = 0;
};

} // namespace lexomira
