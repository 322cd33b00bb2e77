// The document-list commands without a window: the add-files refusal, the folder command's settings and
// busy pointer, the reports of a scan, and what removing, clearing and closing allow.

#include "CommandFakes.h"

#include "filelist/DocumentListModel.h"
#include "shell/commands/DocumentListCommands.h"
#include "shell/commands/ErrorReport.h"
#include "shell/commands/SettingsStore.h"

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace lexomira {
namespace {

// Each test gets a fresh fixture: a temporary folder for the settings file, fakes for prompts,
// file choosing and the window, a document model, and a scanner the test may replace.
class ListCommandsTest : public ::testing::Test {
protected:
    // A core application must exist before any QObject-based command or event-loop call below.
    ListCommandsTest() { test::ensureCoreApplication(); }

    // Made on first use, so that a test can hand in its own scan first.
    DocumentListCommands& commands()
    {
        if (!m_commands) {
            m_commands = std::make_unique<DocumentListCommands>(
                DocumentListCommands::Services { &prompter, &chooser, &settings, scanner }, documents,
                window.hooks());
            // Counting each folderScanEnded lets tests wait for a given number of scans instead of
            // a time.
            QObject::connect(
                m_commands.get(), &DocumentListCommands::folderScanEnded, [this] { ++scansEnded; });
        }
        return *m_commands;
    }
    void waitForScans(int n)
    {
        // Blocks in the event loop until at least n scans have ended; if fewer ever end, the test
        // hangs rather than fails.
        while (scansEnded < n)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QString report(const char* procedure, const QString& description, int line) const
    {
        // Builds exactly the error-box text the commands should produce for a failure under the
        // named procedure, with its description and line value.
        return applicationErrorText(formLocation(procedure), description, line);
    }

    QTemporaryDir dir;
    SettingsStore settings { dir.filePath(QStringLiteral("Varnholt.ini")) };
    test::FakePrompter prompter;
    test::FakeFileChooser chooser;
    test::FakeCommandWindow window;
    DocumentListModel documents;
    FolderScanner scanner;
    int scansEnded = 0;

private:
    std::unique_ptr<DocumentListCommands> m_commands;
};

// The chooser gives, in turn, nothing (a cancel), 200 long paths and one short path. Only the long
// selection shows a box, and only the short one is added.
TEST_F(ListCommandsTest, AddFilesTakesTheSelectionUnlessItOverflowsTheDialogsBuffer)
{
    // Each path is "/docs/" plus a number plus 204 characters, so over 210 characters. 200 of them
    // come to more than 42,000 characters.
    const QString longName = QString(200, u'x') + QStringLiteral(".doc");
    QStringList tooMany;
    for (int i = 0; i < 200; ++i)
        tooMany.append(QStringLiteral("/docs/%1").arg(i) + longName);
    chooser.selections = { {}, tooMany, { "/docs/one.doc" } };

    commands().addWordFiles(); // cancelled
    commands().addWordFiles();
    commands().addWordFiles();

    EXPECT_EQ(prompter.shown,
        std::vector<test::ShownBox>({ { "Lexomira",
            "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button." } }));
    EXPECT_EQ(documents.paths(), QStringList { "/docs/one.doc" });
}

TEST_F(ListCommandsTest, FolderCommandStoresItsSettingsAndStaysBusyUntilTheDocumentsAreAdded)
{
    // The holding scanner blocks inside the scan until released, so the state during a running
    // scan can be checked.
    test::HoldingScanner holding;
    scanner = holding.scanner();
    settings.write("LastFolder", "/earlier");
    QDir(dir.path()).mkpath("docs/sub");
    QFile(dir.filePath("docs/sub/a.doc")).open(QIODevice::WriteOnly);
    chooser.folders = { dir.filePath("docs") };

    holding.hold();
    commands().addWordFilesInFolder();
    // The chooser started at the stored folder, and the extension pattern and the new folder are
    // stored before the scan finishes.
    EXPECT_EQ(chooser.startFolder, "/earlier");
    EXPECT_EQ(settings.read("Extension"), "doc*");
    EXPECT_EQ(settings.read("LastFolder"), dir.filePath("docs"));
    EXPECT_EQ(window.busy, 1);
    // Waits until the held scan has really started before releasing it, so the release cannot come
    // first.
    holding.waitForScans(1);
    holding.release();
    // Documents are added and the pointer restored only when the commands' own end signal comes.
    waitForScans(1);

    EXPECT_EQ(documents.paths(), QStringList { dir.filePath("docs/sub/a.doc") });
    EXPECT_EQ(window.busy, 0);

    // Cancelled: no folder is stored, nothing is scanned, the pointer is never busy.
    commands().addWordFilesInFolder();
    EXPECT_EQ(settings.read("LastFolder"), dir.filePath("docs"));
    // busyBegun counts every start of the busy pointer, so staying at 1 shows the cancelled call
    // never began one.
    EXPECT_EQ(window.busyBegun, 1);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ListCommandsTest, ScanFailuresAreReportedWhereTheyWereAskedForAndWhatWasFoundIsAdded)
{
    // Any folder ending in "broken" throws; any other gives one found document and one listing
    // failure.
    scanner = [](const QString& folder, const FolderScanOptions&) {
        if (folder.endsWith("broken"))
            throw std::runtime_error("The disk went away");
        FolderScan scan;
        scan.documents = { folder + "/found.doc" };
        scan.listingFailures = { folder + "/gone: No such file or directory" };
        return scan;
    };
    QDir(dir.path()).mkpath("dropped");
    QDir(dir.path()).mkpath("broken");
    chooser.folders = { dir.filePath("chosen") };
    QDir(dir.path()).mkpath("chosen");

    commands().addWordFilesInFolder();
    // A dropped file is added as it is, while a dropped folder is scanned.
    commands().addDroppedPaths({ "/loose/file.doc", dir.filePath("dropped") });
    commands().addDroppedPaths({ dir.filePath("broken") });
    // A path given as already failed is reported without a scan, yet it still ends one scan, which
    // makes four in all.
    commands().addDroppedPaths({}, { "/u/inv\\xFFalid: the name is not valid UTF-8" });
    waitForScans(4);

    // Reports follow the order of the calls: the folder command under its own procedure and every
    // drop under the drag-drop one. Listing failures and a thrown failure carry different line
    // values.
    EXPECT_EQ(prompter.texts(),
        QStringList(
            { report("PushButton4_Click", dir.filePath("chosen/gone: No such file or directory"), 120),
                report("ListView1_OLEDragDrop", dir.filePath("dropped/gone: No such file or directory"), 120),
                report("ListView1_OLEDragDrop", "The disk went away", 114),
                report("ListView1_OLEDragDrop", "/u/inv\\xFFalid: the name is not valid UTF-8", 120) }));
    // The throwing folder adds nothing; found documents keep the order of the requests.
    EXPECT_EQ(documents.paths(),
        QStringList(
            { dir.filePath("chosen/found.doc"), "/loose/file.doc", dir.filePath("dropped/found.doc") }));
}

TEST_F(ListCommandsTest, RemovingAndClearingAreRefusedWhileBusyAndClosingAddsNothingMore)
{
    documents.add(QStringList { "/docs/a.doc", "/docs/b.doc", "/docs/c.doc" });
    // Raising the fake window's busy count makes removing and clearing refuse silently.
    ++window.busy;
    commands().removeDocument(1);
    commands().clearDocumentList();
    EXPECT_EQ(documents.count(), 3);
    --window.busy;
    // -1 and 3 lie outside the three rows and are ignored.
    for (const int none : { -1, 3 })
        commands().removeDocument(none);
    EXPECT_EQ(documents.count(), 3);
    commands().removeDocument(1);
    EXPECT_EQ(documents.paths(), QStringList({ "/docs/a.doc", "/docs/c.doc" }));
    commands().clearDocumentList();
    EXPECT_EQ(documents.count(), 0);

    test::HoldingScanner holding;
    scanner = holding.scanner();
    // Made directly rather than through commands(), so this instance can be closed while its scan
    // is held.
    std::unique_ptr<DocumentListCommands> closing = std::make_unique<DocumentListCommands>(
        DocumentListCommands::Services { &prompter, &chooser, &settings, scanner }, documents,
        window.hooks());
    QObject::connect(closing.get(), &DocumentListCommands::folderScanEnded, [this] { ++scansEnded; });
    holding.hold();
    closing->addDroppedPaths({ dir.path() });
    holding.waitForScans(1);
    // Closing during a held scan: the scan still ends, but its documents are not added and nothing
    // is reported.
    closing->close();
    holding.release();
    waitForScans(1);
    EXPECT_EQ(documents.count(), 0);
    EXPECT_TRUE(prompter.shown.empty());
}

} // namespace
} // namespace lexomira
