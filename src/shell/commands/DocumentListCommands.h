// The commands of the document list: files from the open dialog (refused when the selection is too long
// for the dialog's buffer), the Word files of a folder and its subfolders, dropped files and folders, and
// removing one entry or all. Scans run off the user-interface thread; their documents are added in the
// order the scans were asked for, with a report for each failure.
#pragma once

#include "filelist/FolderScanQueue.h"
#include "shell/commands/CommandWindow.h"

#include <QObject>
#include <QStringList>

namespace lexomira {

class DocumentListModel;
class FileChooser;
class Prompter;
class SettingsStore;

class DocumentListCommands : public QObject {
    Q_OBJECT

public:
    struct Services {
        Prompter* prompter = nullptr;
        FileChooser* fileChooser = nullptr;
        SettingsStore* settings = nullptr;
        FolderScanner folderScanner; // empty: scanFolder
    };

    DocumentListCommands(
        Services services, DocumentListModel& documents, CommandWindow window, QObject* parent = nullptr);

    void addWordFiles();
    // Stores "Extension", asks for a folder starting at "LastFolder", stores the one chosen and scans it
    // with the busy pointer showing until its documents are added.
    void addWordFilesInFolder();
    // Files as they are, folders with every file beneath them; no setting, no busy pointer.
    // `refused`: dropped paths that cannot be read, named with the scan's failures.
    void addDroppedPaths(const QStringList& paths, const QStringList& refused = {});
    // Refused while busy, so that no document disappears under a running command.
    void clearDocumentList();
    // Removes one entry; nothing for -1, and nothing while busy, as for clearing.
    void removeDocument(int row);
    // The window closes: running and waiting scans stop, and their documents are no longer added.
    void close();

Q_SIGNALS:
    // The documents of a folder command or of a drop have been added (or the scan ended without any).
    void folderScanEnded();

private:
    void addScanned(ScanOutcome& outcome, const QString& location);
    void message(const QString& text);

    Services m_services;
    DocumentListModel& m_documents;
    CommandWindow m_window;
    bool m_closing = false;
    FolderScanQueue m_folderScans; // last: its worker ends before the rest goes
};

} // namespace lexomira
