// The fixture of the window tests: the application object, the fakes of FakeShell, and a folder of
// the test's own holding the settings ("config", where XDG_CONFIG_HOME points) and the temporary
// files ("tmp"). A test opens the window with the services it wants and the fixture closes it.
#pragma once

#include "ShellFakes.h"

#include "shell/MainWindow.h"
#include "shell/commands/SettingsStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace lexomira::test {

class WindowTest : public ::testing::Test, protected FakeShell {
protected:
    static void SetUpTestSuite() { ensureApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        qputenv("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
        QDir(m_folder.path()).mkpath(QStringLiteral("tmp"));
    }

    void TearDown() override
    {
        reader.release();
        closeWindow();
    }

    QString path(const QString& name) const { return m_folder.filePath(name); }
    QString settingsFile() const { return path(QStringLiteral("config/Varnholt.ini")); }
    QString temporaryFolder() const { return path(QStringLiteral("tmp")); }

    // The fakes' services over a new settings store; the temporary folder is the fixture's unless
    // another one is given.
    ShellServices windowServices(const QString& programFolder = {})
    {
        return windowServices(programFolder, temporaryFolder());
    }
    ShellServices windowServices(const QString& programFolder, const QString& temporaryFolder)
    {
        m_settings = std::make_unique<SettingsStore>();
        return services(*m_settings, programFolder, temporaryFolder);
    }

    // Makes the window over these services and runs its start-up; true when it started up.
    bool startWindow(const ShellServices& services)
    {
        m_window = std::make_unique<MainWindow>(services);
        return m_window->startUp();
    }

    MainWindow& window() { return *m_window; }
    SettingsStore& settings() { return *m_settings; }
    void closeWindow() { m_window.reset(); }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace lexomira::test
