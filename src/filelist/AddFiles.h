// The add-files command's handling of what the open dialog returns.
#pragma once

#include <QStringList>

namespace lexomira {

// The open dialog's name filters: Word's own first, then every name the readers are made for, then any
// file (the readers choose by content, so any file may be a document).
QString addFilesFilter();

// The open dialog's file-name buffer holds at most this many characters.
inline constexpr qsizetype kFileNameBufferLength = 30000;

// The characters the selection takes in that buffer: for one file its path and a terminator; for several
// the folder, then each name, each followed by a terminator, and a final terminator.
qsizetype selectionBufferLength(const QStringList& chosen);

// The paths to append for a selection of full paths: one file as it is; several files as folder, separator
// and name, doubled separators collapsed, in native separators, in the order chosen.
QStringList pathsToAdd(const QStringList& chosen);

} // namespace lexomira
