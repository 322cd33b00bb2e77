// lexomira: the main window.
#include "documents/DocumentReader.h"
#include "shell/FileChooser.h"
#include "shell/MainWindow.h"
#include "shell/Prompter.h"
#include "shell/SettingsStore.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lexomira"));
    QApplication::setOrganizationName(QStringLiteral("Varnholt"));

    const auto reader = lexomira::makeDefaultDocumentReader();
    lexomira::MessageBoxPrompter prompter;
    lexomira::DialogFileChooser fileChooser;
    lexomira::SettingsStore settings;
    lexomira::ShellServices services { reader.get(), &prompter, &fileChooser, &settings,
        QApplication::applicationDirPath() };
    lexomira::MainWindow window(services);
    prompter.setParent(&window);
    fileChooser.setParent(&window);
    window.startUp();
    window.showCentred();
    return application.exec();
}
