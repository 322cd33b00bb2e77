// lexomira: the main window.
#include "documents/DefaultDocumentReader.h"
#include "shell/DesktopUrlOpener.h"
#include "shell/DialogFileChooser.h"
#include "shell/MainWindow.h"
#include "shell/MessageBoxPrompter.h"
#include "shell/SystemClipboard.h"
#include "shell/commands/SettingsStore.h"
#include "shell/commands/SpreadsheetLauncher.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lexomira"));
    QApplication::setOrganizationName(QStringLiteral("Varnholt"));
    QApplication::setDesktopFileName(QStringLiteral("lexomira"));

    const auto reader = lexomira::makeDefaultDocumentReader();
    lexomira::MessageBoxPrompter prompter;
    lexomira::DialogFileChooser fileChooser;
    lexomira::SettingsStore settings;
    lexomira::DesktopUrlOpener urlOpener;
    lexomira::ShellServices services;
    services.reader = reader.get();
    services.prompter = &prompter;
    services.fileChooser = &fileChooser;
    services.settings = &settings;
    services.urlOpener = &urlOpener;
    lexomira::SystemClipboard clipboard;
    services.clipboard = &clipboard;
    lexomira::DesktopSpreadsheetLauncher spreadsheets(urlOpener);
    services.spreadsheets = &spreadsheets;
    services.temporaryFolder = QDir::tempPath();
    services.random = lexomira::systemRandomSource();
    services.programFolder = QApplication::applicationDirPath();
    lexomira::MainWindow window(services);
    prompter.setParent(&window);
    fileChooser.setParent(&window);
    // Without a usable reader the program ends here, before the window shows or any other event runs.
    if (!window.startUp())
        return 1;
    window.showCentred();
    return application.exec();
}
