// The window's outside world as fakes (those of commands/CommandFakes.h), and the one application object
// of the window tests.
#pragma once

#include "commands/CommandFakes.h"
#include "shell/MainWindow.h"

#include <QApplication>

namespace lexomira::test {

// The one application object of the window tests, made when first needed.
inline void ensureApplication()
{
    if (!qApp) {
        static int argc = 1;
        static char name[] = "test_shell";
        static char* argv[] = { name, nullptr };
        new QApplication(argc, argv);
    }
}

// The window's whole outside world as fakes, for fixtures to inherit: services() fills every service
// by name, and a test then changes what it needs (a scanner, a random source, ...).
struct FakeShell {
    HoldingReader reader;
    FakePrompter prompter;
    FakeFileChooser chooser;
    FakeUrlOpener urlOpener;
    FakeClipboard clipboard;
    FakeSpreadsheetLauncher spreadsheets;

    ShellServices services(
        SettingsStore& settings, const QString& programFolder = {}, const QString& temporaryFolder = {})
    {
        ShellServices filled;
        filled.reader = &reader;
        filled.prompter = &prompter;
        filled.fileChooser = &chooser;
        filled.settings = &settings;
        filled.urlOpener = &urlOpener;
        filled.clipboard = &clipboard;
        filled.spreadsheets = &spreadsheets;
        filled.temporaryFolder = temporaryFolder;
        filled.programFolder = programFolder;
        return filled;
    }
};

} // namespace lexomira::test
