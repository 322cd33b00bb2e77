// The document list's folder command, drops and reorder gesture in the real window, offscreen: folder
// trees are built per test, drops are handed to the list as file URLs, the gesture is driven by mouse
// events with chosen screen heights.
#include "WindowTest.h"

#include "../filelist/QtPrinting.h"
#include "../support/TestFiles.h"
#include "counting/CountingRun.h"
#include "filelist/DocumentListModel.h"
#include "filelist/DroppedPaths.h"
#include "shell/ListReorder.h"
#include "shell/MainWindow.h"
#include "shell/WindowRules.h"
#include "shell/commands/ErrorReport.h"
#include "shell/commands/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace lexomira {
namespace {

using Pointer = MainWindow::Pointer;

// Fixture over the real main window, with folder scans going through a holding scanner and a
// scratch folder tree made fresh for each test. The helpers find the list and the buttons by
// object name and drive the list through its viewport, which receives the mouse and drag events.
class DocumentListCommands : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // After a fatal failure in the base set-up the test is already lost, so the tree check is
        // not reached.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_tree.isValid());
    }
    void TearDown() override
    {
        // Lets go of any scan a test left held before the base tear-down runs, so that scan can
        // end instead of staying blocked.
        scanner.release();
        WindowTest::TearDown();
    }

    // Each call starts a window from newly built services with the holding scanner in place, so a
    // test can open again with another program folder.
    MainWindow& open(const QString& programFolder = QString())
    {
        ShellServices services = windowServices(programFolder, {});
        services.folderScanner = scanner.scanner();
        startWindow(services);
        window().show();
        return window();
    }

    QStringList documents() { return window().documents().paths(); }
    // Buttons are found by the name "PushButton" plus their number; in these tests 3 clears the
    // list, 4 runs the folder command and 7 starts a counting run.
    QPushButton* button(int number)
    {
        return window().findChild<QPushButton*>(QStringLiteral("PushButton%1").arg(number));
    }
    // The list is the table view named "ListView1"; events go to its viewport, where the view
    // takes mouse and drag input.
    QTableView* list() { return window().findChild<QTableView*>(QStringLiteral("ListView1")); }
    QWidget* viewport() { return list()->viewport(); }

    // Files (and their folders) below the scratch tree; names ending in '/' are folders.
    void make(const QStringList& names)
    {
        for (const QString& name : names) {
            const QString path = tree(name);
            // A file's folders are made first from its path without the last part, so
            // "A/A1/deep.doc" makes ".../A/A1", and opening the file for writing leaves it empty.
            if (name.endsWith(u'/'))
                ASSERT_TRUE(QDir().mkpath(path));
            else
                ASSERT_TRUE(
                    QDir().mkpath(path.section(u'/', 0, -2)) && QFile(path).open(QIODevice::WriteOnly));
        }
    }
    QString tree(const QString& relative = QString()) const
    {
        // An empty name gives the tree's root itself, which is what the folder command tests
        // choose.
        return relative.isEmpty() ? m_tree.path() : m_tree.path() + u'/' + relative;
    }
    QStringList inTree(const QStringList& relative) const
    {
        QStringList paths;
        for (const QString& r : relative)
            paths.append(tree(r));
        return paths;
    }

    // Runs the folder command choosing folder (or cancelling when it is empty) and waits for its end.
    void addFolder(const QString& folder)
    {
        QSignalSpy ended(&window(), &MainWindow::folderScanEnded);
        // With an empty folder the chooser is left unchanged and no scan end is awaited.
        if (!folder.isEmpty())
            chooser.folders = { folder };
        button(4)->click();
        // The spy exists before the click and waiting happens only while it is still empty,
        // because a scan may end within click() and wait() only catches a later signal.
        if (!folder.isEmpty() && ended.isEmpty()) {
            ASSERT_TRUE(ended.wait(20000));
        }
    }

    // Offers data to the list as a drag would; true when the list accepts it.
    bool dragOver(const QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        // Enter and move carry the same data at nearby points; the list must decide both the same
        // way, and the move's answer is returned.
        QDragEnterEvent enter(QPoint(20, 10), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &enter);
        QDragMoveEvent move(QPoint(30, 12), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        EXPECT_EQ(enter.isAccepted(), move.isAccepted());
        return move.isAccepted();
    }
    // Drops data on the list and waits until its documents are added; false when the drop was refused.
    bool drop(const QMimeData& data, bool wait = true)
    {
        // A drop follows a drag that entered the list.
        QDragEnterEvent enter(QPoint(20, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport(), &enter);
        // The spy starts before the drop, so an end emitted while the drop is handled is still
        // counted.
        QSignalSpy ended(&window(), &MainWindow::folderScanEnded);
        QDropEvent dropEvent(QPointF(20, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(viewport(), &dropEvent);
        if (!dropEvent.isAccepted())
            return false;
        EXPECT_EQ(dropEvent.dropAction(), Qt::CopyAction); // never a move: the originals stay
        // With wait false a test can queue drops behind a scan it holds without blocking on them.
        if (wait && ended.isEmpty()) {
            EXPECT_TRUE(ended.wait(20000));
        }
        return true;
    }
    // QMimeData is a QObject and cannot be copied, so it comes on the heap; callers pass
    // *files(...), which lives until the end of the full expression.
    static std::unique_ptr<QMimeData> files(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    }

    // The reorder gesture: a press on an entry, moves at a screen height, the release.
    QPoint rowCentre(int row) { return list()->visualRect(list()->model()->index(row, 0)).center(); }
    void press(int row) { QTest::mousePress(viewport(), Qt::LeftButton, {}, rowCentre(row)); }
    void pressBesideTheRows()
    {
        // Right of the one column, which is narrower than the list.
        const QPoint beside(viewport()->width() - 3, 5);
        // Makes sure the press hits no entry, so whatever it carries can only come from an earlier
        // click.
        ASSERT_FALSE(list()->indexAt(beside).isValid());
        QTest::mousePress(viewport(), Qt::LeftButton, {}, beside);
    }
    void release() { QTest::mouseRelease(viewport(), Qt::LeftButton, {}, QPoint(5, 5)); }
    // The event's window position is the row's centre and its screen position is (400, screenY),
    // with the left button held; the default 330 lies in the band where reorderScrollRow scrolls
    // nothing (305 to 364 for a middle row).
    void moveOver(int row, int screenY = 330)
    {
        const QPointF at = rowCentre(row);
        QMouseEvent move(QEvent::MouseMove, at, QPointF(400, screenY), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(viewport(), &move);
    }
    // Gives -1 when no row or more than one row is selected, so a lost selection is not mistaken
    // for row 0.
    int selectedRow()
    {
        const QModelIndexList rows = list()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    }

    // As used here, hold() keeps started scans from ending, waitForScans(n) waits until n have
    // started, and release() lets them finish.
    test::HoldingScanner scanner;

private:
    // Deleted with the fixture, since QTemporaryDir removes its folder when destroyed.
    QTemporaryDir m_tree;
};

TEST_F(DocumentListCommands, FolderCommandAddsWordFilesBreadthFirstAndRemembersTheFolder)
{
    // Left out of the expected list: c.txt and A/notes.pdf by extension, the owner "~$", lock
    // ".~lock" and AppleDouble "._" files, and the trash folder; E.DOC and the hidden .hidden.doc
    // stay.
    make({ "a.doc", "b.docx", "c.txt", "~$b.docx", ".~lock.b.docx#", "._b.docx", ".hidden.doc", "E.DOC",
        "B/b1.docm", "A/a1.doc", "A/A1/deep.doc", "A/notes.pdf", "Why?/q.doc",
        ".Trash-1000/files/deleted.docx" });
    open();

    // Cancelled: only the extension setting is written.
    addFolder(QString());
    EXPECT_EQ(chooser.title, "Please select folder:");
    // No folder is remembered yet, so the first dialog opens with an empty start folder.
    EXPECT_EQ(chooser.startFolder, "");
    EXPECT_EQ(SettingsStore().read("Extension", "absent"), "doc*");
    EXPECT_EQ(SettingsStore().read("LastFolder", "absent"), "absent");
    EXPECT_TRUE(documents().isEmpty());
    EXPECT_EQ(window().pointer(), Pointer::Default);

    addFolder(tree());
    // Breadth first: the root's files in code-unit order ('.' before 'E' before 'a'), then one
    // level down (A, B, Why?), then A/A1.
    const QStringList once = inTree({ ".hidden.doc", "E.DOC", "a.doc", "b.docx", "A/a1.doc", "B/b1.docm",
        "Why?/q.doc", "A/A1/deep.doc" });
    EXPECT_EQ(documents(), once);
    EXPECT_EQ(SettingsStore().read("LastFolder"), tree());
    EXPECT_EQ(window().pointer(), Pointer::Default);
    EXPECT_FALSE(window().isBusy());

    // The next dialog opens at the folder chosen last; a second run lists everything again.
    addFolder(tree());
    EXPECT_EQ(chooser.startFolder, tree());
    // The folder command keeps duplicates: the second run appends the same eight paths again.
    EXPECT_EQ(documents(), once + once);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(DocumentListCommands, BusyCommandsAreCountedSoAnEndingRunDoesNotFreeTheList)
{
    make({ "a.doc", "A/b.doc" });
    open();
    // An entry added directly, so the list has something for clear, Delete and double-click to act
    // on.
    window().documents().add(QStringList { "/d/x.docx" });
    reader.texts.insert("/d/x.docx", "one two one two\r");
    window().findChild<QLineEdit*>("Text1")->setText("2");

    // With the scanner held, the folder scan stays running and keeps the window busy.
    scanner.hold();
    chooser.folders = { tree() };
    button(4)->click();
    scanner.waitForScans(1);
    EXPECT_EQ(window().pointer(), Pointer::Busy);

    // A counting run starts and ends while the scan still runs.
    QSignalSpy counted(&window(), &MainWindow::countingEnded);
    button(7)->click();
    ASSERT_TRUE(counted.wait(20000));
    // The counting run's end does not free the pointer, because the running scan still counts as
    // busy.
    EXPECT_EQ(window().pointer(), Pointer::Busy);
    EXPECT_TRUE(window().isBusy());

    // The list is still guarded: clear, Delete and double-click do nothing; the gesture still works.
    list()->setCurrentIndex(list()->model()->index(0, 0));
    button(3)->click();
    QTest::keyClick(list(), Qt::Key_Delete);
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, rowCentre(0));
    EXPECT_EQ(documents(), QStringList({ "/d/x.docx" }));

    QSignalSpy scanned(&window(), &MainWindow::folderScanEnded);
    scanner.release();
    ASSERT_TRUE(scanned.wait(20000));
    // The scan's files come after the entry already there, the root's file first and then A's.
    EXPECT_EQ(documents(), QStringList({ "/d/x.docx" }) + inTree({ "a.doc", "A/b.doc" }));
    EXPECT_EQ(window().pointer(), Pointer::Default);
    // Once the scan has ended the list is no longer guarded, and clear empties it.
    button(3)->click();
    EXPECT_TRUE(documents().isEmpty());
    // The only message is the counting run's "Done."; the folder scan shows none.
    EXPECT_EQ(prompter.texts(), QStringList({ "Done." }));
}

TEST_F(DocumentListCommands, DropsTakeLocalFilesAsTheyAreAndScanFolders)
{
    make({ "A/a.pdf", "A/b.docx", "A/~$b.docx", "A/.~lock.b.docx#", "A/._b.docx", "A/photo.JPG",
        "A/sub/c.zip", "B/d.txt", "B/.Trash/e.doc" });
    open();

    QMimeData text;
    text.setText(tree("A"));
    QMimeData web;
    web.setUrls({ QUrl("https://example.com/a.docx") });
    QMimeData mixed;
    mixed.setUrls({ QUrl::fromLocalFile(tree("A/a.pdf")), QUrl("sftp://host/b.docx") });
    // Plain text, a web address, and a local file mixed with a remote one are each refused both in
    // the drag and in the drop; one remote address refuses the whole drop.
    for (const QMimeData* refused : { &text, &web, &mixed }) {
        EXPECT_FALSE(dragOver(*refused));
        EXPECT_FALSE(drop(*refused));
    }
    // The list only copies, so a drag that offers nothing but a move is refused.
    EXPECT_FALSE(dragOver(*files({ tree("A/a.pdf") }), Qt::MoveAction)); // only a move offered: refused
    EXPECT_TRUE(documents().isEmpty());

    // Files unchanged, whatever their extension or existence, in drop order; owner, lock and AppleDouble
    // files are never documents.
    EXPECT_TRUE(dragOver(*files({ "/x/x.pdf" })));
    // Paths are neither normalized nor checked: "/x//y.docx" and the files that do not exist go in
    // as given.
    ASSERT_TRUE(drop(*files({ "/x/x.pdf", "/x//y.docx", "/x/~$z.doc", "/x/._y.docx", "/x/.~lock.y.docx#" })));
    EXPECT_EQ(documents(), QStringList({ "/x/x.pdf", "/x//y.docx" }));

    // Folders: every file beneath, breadth first, owner, lock and AppleDouble files and trash left out; no
    // busy pointer, no setting; the same folder twice lists it twice.
    window().documents().clear();
    ASSERT_TRUE(drop(*files({ tree("A"), tree("B"), tree("A") })));
    // Unlike the folder command, a dropped folder gives files of any extension, such as photo.JPG
    // and c.zip.
    const QStringList a = inTree({ "A/a.pdf", "A/b.docx", "A/photo.JPG", "A/sub/c.zip" });
    EXPECT_EQ(documents(), a + inTree({ "B/d.txt" }) + a);
    // Drops write no LastFolder setting and leave the pointer at the default.
    EXPECT_EQ(SettingsStore().read("LastFolder", "absent"), "absent");
    EXPECT_EQ(window().pointer(), Pointer::Default);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(DocumentListCommands, EachDropStaysTogetherAndInOrderBehindARunningScan)
{
    make({ "F/f1.doc", "F/f2.doc", "D/d.odt" });
    open();
    scanner.hold();
    chooser.folders = { tree("F") };
    button(4)->click();
    scanner.waitForScans(1);
    // Dropped without waiting while the folder scan is held; this drop mixes files and a folder,
    // which must stay together.
    ASSERT_TRUE(drop(*files({ "/first.docx", tree("D"), "/last.docx" }), false));
    ASSERT_TRUE(drop(*files({ "/second-drop.pdf" }), false));
    // Nothing enters the list, not even the dropped files, before the held scan ends.
    EXPECT_TRUE(documents().isEmpty());

    QSignalSpy ended(&window(), &MainWindow::folderScanEnded);
    scanner.release();
    // Three scan ends are awaited: the folder command's and one for each drop, even the drop that
    // holds only a file.
    while (ended.size() < 3)
        ASSERT_TRUE(ended.wait(20000));
    // Drop order is kept, with the folder expanded in its place: /first.docx, D's file,
    // /last.docx, then the second drop.
    const QStringList expected = inTree({ "F/f1.doc", "F/f2.doc" }) + QStringList { "/first.docx" }
        + inTree({ "D/d.odt" }) + QStringList { "/last.docx", "/second-drop.pdf" };
    EXPECT_EQ(documents(), expected);
    EXPECT_EQ(window().pointer(), Pointer::Default);
}

TEST_F(DocumentListCommands, ClosingDuringAScanAddsNothing)
{
    make({ "a.doc" });
    open();
    scanner.hold();
    chooser.folders = { tree() };
    button(4)->click();
    scanner.waitForScans(1);
    QSignalSpy ended(&window(), &MainWindow::folderScanEnded);
    // The window accepts closing while a scan runs; the scan still ends, but none of its files are
    // added.
    EXPECT_TRUE(window().close());
    scanner.release();
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_TRUE(documents().isEmpty());
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(DocumentListCommands, ReorderGestureTradesTexts)
{
    const QStringList abcd = { "a", "b", "c", "d" };
    const struct {
        const char* rule;
        QStringList entries;
        int pressed;
        std::vector<int> moves;
        QStringList after;
        int selected;
    } cases[] = {
        { "over the next entry", abcd, 0, { 1 }, { "b", "a", "c", "d" }, 1 },
        { "on over the one after", abcd, 0, { 1, 2 }, { "b", "c", "a", "d" }, 2 },
        { "a jump swaps directly", abcd, 0, { 3 }, { "d", "b", "c", "a" }, 3 },
        { "back up again", abcd, 2, { 1, 0 }, { "c", "a", "b", "d" }, 0 },
        { "equal texts never swap", { "a", "a", "b" }, 0, { 1 }, { "a", "a", "b" }, 0 },
        { "over itself", abcd, 1, { 1 }, abcd, 1 },
    };
    open();
    // The pressed entry's text trades places with each hovered entry and the selection follows it:
    // in "back up again", c at row 2 trades with b and then with a, giving c a b d with row 0
    // selected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        window().documents().clear();
        window().documents().add(c.entries);
        press(c.pressed);
        for (int row : c.moves)
            moveOver(row);
        release();
        EXPECT_EQ(documents(), c.after);
        EXPECT_EQ(selectedRow(), c.selected);
    }

    // Without the button nothing moves; the window's pointer returns to the default over the list.
    window().documents().clear();
    window().documents().add(abcd);
    // A press and release without a move, then a hover with no button held, must change nothing.
    press(0);
    release();
    QMouseEvent hover(QEvent::MouseMove, rowCentre(2), QPointF(400, 330), Qt::NoButton, Qt::NoButton, {});
    QApplication::sendEvent(viewport(), &hover);
    EXPECT_EQ(documents(), abcd);
    EXPECT_EQ(window().pointer(), Pointer::Default);

    // A press beside the rows carries the entry of the last click; once that entry is removed, nothing.
    pressBesideTheRows();
    moveOver(1);
    release();
    EXPECT_EQ(documents(), QStringList({ "b", "a", "c", "d" }));
    // Delete acts on the current entry, which is the carried "a", now at row 1.
    QTest::keyClick(list(), Qt::Key_Delete); // removes the dragged entry "a"
    EXPECT_EQ(documents(), QStringList({ "b", "c", "d" }));
    pressBesideTheRows();
    moveOver(0);
    moveOver(2);
    release();
    EXPECT_EQ(documents(), QStringList({ "b", "c", "d" }));
}

TEST_F(DocumentListCommands, ReorderScrollsByTheScreenHeight)
{
    // For row 3 of 10, heights below 305 scroll to the row above and heights of 365 or more to the
    // row below. Row 0 has no row above and the last row none below, while -20 over row 5 gives
    // row 4.
    const struct {
        int screenY, hoveredRow, rowCount;
        std::optional<int> scrolledTo;
    } cases[] = {
        { 300, 3, 10, 2 },
        { 304, 3, 10, 2 },
        { 305, 3, 10, std::nullopt },
        { 330, 3, 10, std::nullopt },
        { 364, 3, 10, std::nullopt },
        { 365, 3, 10, 4 },
        { 400, 3, 10, 4 },
        { 300, 0, 10, std::nullopt },
        { 400, 9, 10, std::nullopt },
        { -20, 5, 10, 4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(reorderScrollRow(c.screenY, c.hoveredRow, c.rowCount), c.scrolledTo)
            << c.screenY << " " << c.hoveredRow;

    // In the window: with row 5 at the top, carrying an entry onto it high on the screen shows row 4;
    // onto the last row shown, low on the screen, shows the row after it; in the middle nothing moves.
    open();
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many.append(QStringLiteral("/d/%1.doc").arg(i, 2, 10, QChar(u'0')));
    window().documents().add(many);
    // Rows are laid out only once events run, and the scroll bar needs them before it can take the
    // value 5.
    QApplication::processEvents(); // the list lays out its rows
    QScrollBar* bar = list()->verticalScrollBar();
    bar->setValue(5);
    ASSERT_EQ(bar->value(), 5);
    press(6);
    // At 330 the height is in the still band, so the bar stays at 5.
    moveOver(5, 330);
    EXPECT_EQ(bar->value(), 5);
    // High at 300 over row 6 asks for row 5, which is already at the top; over row 5 it asks for
    // row 4.
    moveOver(6, 300);
    moveOver(5, 300);
    EXPECT_EQ(bar->value(), 4);
    // The row under the viewport's last pixel may be cut off, and then the last fully shown row is
    // the one above it.
    int lastShown = list()->rowAt(viewport()->height() - 1);
    if (!viewport()->rect().contains(list()->visualRect(list()->model()->index(lastShown, 0))))
        --lastShown;
    moveOver(lastShown, 400);
    // Carried low onto that row, the list scrolls until the row after it is wholly in view.
    EXPECT_GT(bar->value(), 4);
    EXPECT_TRUE(viewport()->rect().contains(list()->visualRect(list()->model()->index(lastShown + 1, 0))));
    release();
}

TEST_F(DocumentListCommands, DragPointerIsTheIconBesideTheProgramOrAStandardOne)
{
    QTemporaryDir programFolder;
    open(programFolder.path());
    window().documents().add(QStringList { "a", "b" });
    press(0);
    // With no drag.ico in the program folder, the press shows the standard drag-move pointer.
    EXPECT_EQ(viewport()->cursor().shape(), Qt::DragMoveCursor);
    release();
    // After the release the viewport no longer has a pointer of its own set.
    EXPECT_FALSE(viewport()->testAttribute(Qt::WA_SetCursor));

    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::darkBlue);
    // A 32 by 32 icon saved as drag.ico beside the program becomes the drag pointer once the
    // window is opened again.
    ASSERT_TRUE(image.save(programFolder.filePath("drag.ico"), "ico"));
    open(programFolder.path());
    window().documents().add(QStringList { "a", "b" });
    press(1);
    EXPECT_EQ(viewport()->cursor().shape(), Qt::BitmapCursor);
    release();
    EXPECT_FALSE(viewport()->testAttribute(Qt::WA_SetCursor));
}

TEST(PointerImages, ShippedFilesLoadWithTheirHotSpots)
{
    test::ensureApplication();
    const QString folder = test::dataPath(QStringLiteral("../../pointers"));
    const std::optional<QCursor> hand = loadCursorFile(folder + QStringLiteral("/HAND-M.CUR"));
    ASSERT_TRUE(hand.has_value());
    EXPECT_EQ(hand->pixmap().size(), QSize(32, 32));
    // The hot spot is read from the cursor file itself.
    EXPECT_EQ(hand->hotSpot(), QPoint(11, 2));
    const std::optional<QCursor> drag = loadCursorFile(folder + QStringLiteral("/drag.ico"));
    ASSERT_TRUE(drag.has_value());
    EXPECT_EQ(drag->pixmap().size(), QSize(32, 32));
}

TEST_F(DocumentListCommands, ManyUnreadableDocumentsShareOneReport)
{
    const auto failures = [](int n) {
        std::vector<DocumentFailure> list;
        for (int i = 1; i <= n; ++i)
            list.push_back({ QStringLiteral("/p/%1.jpg").arg(i), QStringLiteral("unsupported format") });
        return list;
    };
    const QString where
        = QStringLiteral("\r\nin Lexomira2021/08/31.Word1.ReturnDocumentString at line 106\r\r"
                         "Please email screenshot of this message to support@lexomira.example");
    const auto line = [](int i) {
        return QStringLiteral("The document \"/p/%1.jpg\" cannot be opened: unsupported format").arg(i);
    };

    test::FakePrompter three;
    // Three failures or fewer give one message each, each message ending with the same trailing
    // text.
    reportUnreadableDocuments(three, failures(3));
    EXPECT_EQ(three.texts(), QStringList({ line(1) + where, line(2) + where, line(3) + where }));

    test::FakePrompter four;
    // Four or more share one warning: a count line, then each failure on its own line joined by
    // CRLF, then the trailing text.
    reportUnreadableDocuments(four, failures(4));
    ASSERT_EQ(four.shown.size(), 1U);
    EXPECT_EQ(four.shown[0].caption, "Application Error");
    EXPECT_EQ(four.shown[0].icon, Prompter::Icon::Warning);
    EXPECT_EQ(four.shown[0].text,
        "4 documents cannot be opened:\r\n" + line(1) + "\r\n" + line(2) + "\r\n" + line(3) + "\r\n" + line(4)
            + where);

    // A run over a dropped folder of pictures: one report, then "Done.".
    open();
    QStringList pictures;
    for (int i = 1; i <= 40; ++i)
        pictures.append(QStringLiteral("/p/%1.jpg").arg(i));
    window().documents().add(pictures);
    window().findChild<QLineEdit*>("Text1")->setText("2");
    QSignalSpy ended(&window(), &MainWindow::countingEnded);
    button(7)->click();
    ASSERT_TRUE(ended.wait(20000));
    // Forty unreadable pictures give exactly two messages: the shared report and then "Done.".
    ASSERT_EQ(prompter.shown.size(), 2U);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("40 documents cannot be opened:\r\n"));
    EXPECT_EQ(prompter.shown[1].text, "Done.");
}

TEST(DroppedPaths, OnlyLocalFileUrls)
{
    const struct {
        const char* rule;
        QList<QUrl> urls;
        QString text;
        QStringList paths;
        QStringList refused = {};
    } cases[] = {
        { "text only", {}, "/home/u/a.docx", {} },
        { "files in order", { QUrl::fromLocalFile("/b/x.pdf"), QUrl::fromLocalFile("/a/y.docx") }, "",
            { "/b/x.pdf", "/a/y.docx" } },
        { "non-ASCII and spaces", { QUrl("file:///home/u/Vertr%C3%A4ge%202023") }, "",
            { "/home/u/Verträge 2023" } },
        { "a web address", { QUrl("https://example.com/a.docx") }, "", {} },
        { "a file on another host", { QUrl("file://server/share/a.docx") }, "", {} },
        { "one remote among files", { QUrl::fromLocalFile("/a.doc"), QUrl("smb://server/b.doc") }, "", {} },
        // Never taken for the name with U+FFFD in place of the byte.
        { "a name that is not UTF-8", { QUrl("file:///u/inv%FFalid"), QUrl::fromLocalFile("/u/b.doc") }, "",
            { "/u/b.doc" }, { "/u/inv\\xFFalid: the name is not valid UTF-8" } },
    };
    // Only file URLs without a host are taken, and text is ignored; any other URL refuses the
    // whole drop, while a name that is not valid UTF-8 is refused alone and reported in the
    // refused list, and the rest are kept.
    for (const auto& c : cases) {
        QMimeData data;
        if (!c.urls.isEmpty())
            data.setUrls(c.urls);
        if (!c.text.isEmpty())
            data.setText(c.text);
        QStringList refused;
        EXPECT_EQ(droppedLocalPaths(&data, &refused), c.paths) << c.rule;
        EXPECT_EQ(refused, c.refused) << c.rule;
    }
    // Null mime data gives no paths; the refused list argument can be left out.
    EXPECT_EQ(droppedLocalPaths(nullptr), QStringList());
}

} // namespace
} // namespace lexomira
