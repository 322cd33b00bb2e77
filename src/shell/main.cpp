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

#include <chrono>
#include <cstdlib>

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
    const int code = application.exec();
    // Closing stops a count at its next range of first words. One still busy then is not waited for:
    // nothing of it is kept, the settings are written as they change, and its temporary files have no
    // names, so the program ends at once rather than after the range.
    if (!window.waitForCountToEnd(std::chrono::milliseconds(1000)))
        std::_Exit(code);
    return code;
}
