/*
 * Turns the document-list buttons and drops into changes of the DocumentListModel. Each step runs
 * in a ReportingProcedure named after its form procedure. Folder commands and drops go through the
 * FolderScanQueue, whose callbacks run addScanned here in the order the scans were queued; after
 * close they add nothing. Clearing and removing first check the window's busy state.
 */
#include "shell/commands/DocumentListCommands.h"

#include "filelist/AddFiles.h"
#include "filelist/DocumentListModel.h"
#include "shell/commands/ErrorReport.h"
#include "shell/commands/FileChooser.h"
#include "shell/commands/Prompter.h"
#include "shell/commands/SettingsStore.h"

namespace lexomira {

DocumentListCommands::DocumentListCommands(
    Services services, DocumentListModel& documents, CommandWindow window, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_documents(documents)
    , m_window(std::move(window))
    , m_folderScans(m_services.folderScanner)
{
}

void DocumentListCommands::message(const QString& text)
{
    m_services.prompter->showMessage(m_window.shortTitle(), text);
}

void DocumentListCommands::addWordFiles()
{
    ReportingProcedure procedure(*m_services.prompter, formLocation("PushButton1_Click"));
    QStringList chosen;
    procedure.step(108, [&] {
        chosen = m_services.fileChooser->openFileNames(
            QStringLiteral("Add File(s) - Hold Ctrl to select multiple files"), addFilesFilter());
    });
    if (chosen.isEmpty())
        return;
    // The chosen names' combined length is checked against the dialog's buffer length; a selection
    // over it adds nothing and points to the folder command.
    if (selectionBufferLength(chosen) > kFileNameBufferLength) {
        message(QStringLiteral(
            "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button."));
        return;
    }
    // One file and several files are reported under different line labels.
    procedure.step(chosen.size() == 1 ? 116 : 132, [&] { m_documents.add(pathsToAdd(chosen)); });
}

void DocumentListCommands::clearDocumentList()
{
    ReportingProcedure procedure(*m_services.prompter, formLocation("PushButton3_Click"));
    procedure.step(100, [&] {
        if (!m_window.isBusy())
            m_documents.clear();
    });
}

void DocumentListCommands::removeDocument(int row)
{
    // Bounds are checked here, so -1, or a row past the end after the list shrank, does nothing.
    if (!m_window.isBusy() && row >= 0 && row < m_documents.count())
        m_documents.removeRows(row, 1);
}

void DocumentListCommands::addWordFilesInFolder()
{
    ReportingProcedure procedure(*m_services.prompter, formLocation("PushButton4_Click"));
    const QString extension = QString::fromUtf16(kWordExtensionPart);
    // Extension is stored before the dialog, even when the user then cancels it.
    procedure.step(104, [&] { m_services.settings->write(QStringLiteral("Extension"), extension); });
    QString chosen;
    procedure.step(106, [&] {
        chosen = m_services.fileChooser->existingDirectory(
            QStringLiteral("Please select folder:"), m_services.settings->read(QStringLiteral("LastFolder")));
    });
    if (chosen.isEmpty())
        return;
    procedure.step(334, [&] { m_services.settings->write(QStringLiteral("LastFolder"), chosen); });
    m_window.beginBusy();
    ScanRequest request;
    request.paths = { chosen };
    request.pattern = QStringLiteral("*.") + extension;
    m_folderScans.enqueue(std::move(request), this, [this](ScanOutcome& outcome) {
        addScanned(outcome, formLocation("PushButton4_Click"));
        // endBusy runs even after close: addScanned returns early, but this callback still
        // balances the beginBusy above.
        m_window.endBusy();
        Q_EMIT folderScanEnded();
    });
}

void DocumentListCommands::addDroppedPaths(const QStringList& paths, const QStringList& refused)
{
    // Each drop's documents are added together, after those of earlier drops and folder commands.
    ScanRequest request;
    request.paths = paths;
    request.refused = refused;
    request.pattern = QStringLiteral("*.*");
    // Dropped files are kept whatever their extension, and the pattern lets folders give every
    // file beneath them.
    request.filesAsGiven = true;
    m_folderScans.enqueue(std::move(request), this, [this](ScanOutcome& outcome) {
        addScanned(outcome, formLocation("ListView1_OLEDragDrop"));
        Q_EMIT folderScanEnded();
    });
}

void DocumentListCommands::addScanned(ScanOutcome& outcome, const QString& location)
{
    // After close, a scan that still finishes adds nothing and reports nothing.
    if (m_closing)
        return;
    ReportingProcedure procedure(*m_services.prompter, location);
    if (outcome.failure)
        procedure.report(114, *outcome.failure);
    for (const QString& failure : outcome.listingFailures)
        procedure.report(120, failure);
    procedure.step(128, [&] { m_documents.add(outcome.documents); });
}

void DocumentListCommands::close()
{
    m_closing = true;
    m_folderScans.cancel();
}

} // namespace lexomira
