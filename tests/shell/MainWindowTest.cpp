// The real main window, offscreen, driven through its buttons, lists and keys; every box it shows is
// read and answered by the fake prompter.
#include "WindowTest.h"

#include "../filelist/QtPrinting.h"
#include "../support/FakeReader.h"
#include "../support/TestFiles.h"
#include "../support/WorkbookReader.h"
#include "counting/CountingRun.h"
#include "documents/DefaultDocumentReader.h"
#include "filelist/DocumentListModel.h"
#include "results/ResultsModel.h"
#include "results/RowWindowModel.h"
#include "results/ShownResultsModel.h"
#include "shell/MainWindow.h"
#include "shell/OccurrencesDialog.h"
#include "shell/commands/ResultExports.h"
#include "shell/commands/SampleFiles.h"
#include "shell/commands/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace lexomira {
namespace {

using test::ShownBox;
using Pointer = MainWindow::Pointer;

// Every plain box and question the window shows carries this caption, and the tests compare whole
// boxes, so any other caption fails them.
const QString title = QStringLiteral("Lexomira");
// Exact texts of the two refusals a run gives before reading anything, and of the box that closes
// a finished run; tests count the done box to tell how many runs ended.
const QString noFiles = QStringLiteral("No files added.");
const QString noLengths = QStringLiteral("You forgot to select number of phrases.");
const QString done = QStringLiteral("Done.");

// The rows the core gives for one document.
PhraseTable tableOf(const QString& text, std::vector<int> lengths = { 2 })
{
    // Runs the core's countPhrases over one document held by a test reader, so a test can fill the
    // results list with real rows without starting a run; the default length list asks for
    // two-word phrases.
    test::FakeReader reader;
    reader.texts.insert(QStringLiteral("/t.docx"), text);
    CountOptions options;
    options.lengths = std::move(lengths);
    return countPhrases({ QStringLiteral("/t.docx") }, options, reader).table;
}

ShownBox note(const QString& text)
{
    // The shape of every plain message: window caption, the text, no icon, and not a question.
    // Field order is caption, text, icon, question, as the tests below read them.
    return { title, text, Prompter::Icon::None, false };
}

// Fixture that opens the real window and finds its controls by object name, as the layout names
// them, so each test drives it through its widgets rather than through its code.
class MainWindowTest : public test::WindowTest {
protected:
    // Writes each pair through a fresh SettingsStore before open(), so the window finds them when
    // it starts; pairs are written in list order, so a repeated key keeps its last value.
    void storeSettings(const QList<std::pair<QString, QString>>& values)
    {
        SettingsStore store;
        for (const auto& [key, value] : values)
            store.write(key, value);
    }

    // Opens the window as the program does; centred: shown by showCentred, at the size the user gave it.
    MainWindow& open(const QString& programFolder = QString(), bool centred = false)
    {
        // The random source is swapped for one that records every range asked for and returns
        // randomValue, so a test both sees the range (100 for the home page) and picks the draw.
        ShellServices services = windowServices(programFolder);
        services.random = [this](int n) {
            randomRanges.push_back(n);
            return randomValue;
        };
        // False when start-up stops, as it does with no document reader available; the window is
        // then left unshown.
        startedUp = startWindow(services);
        // showCentred is how the program opens, and it is the path where a stored size and
        // maximised state are applied.
        if (startedUp && centred)
            window().showCentred();
        else if (startedUp)
            window().show();
        // Returned even when start-up failed, so a test can still read the window's fields and
        // title.
        return window();
    }

    QPushButton* button(int number)
    {
        // Buttons are named "PushButton" plus their number, as in the layout table below; an
        // unknown number gives null.
        return window().findChild<QPushButton*>(QStringLiteral("PushButton%1").arg(number));
    }
    QCheckBox* lengthBox(int length)
    {
        // All eighteen length boxes share the name "Check1" and are told apart by their "index"
        // property, which counts from length 2: the box of 7 has index 5, the same number its
        // settings key Phrases5 carries.
        for (QCheckBox* box : window().findChildren<QCheckBox*>(QStringLiteral("Check1"))) {
            if (box->property("index").toInt() == length - 2)
                return box;
        }
        return nullptr;
    }
    // The "More:" field for extra lengths inside the frame, stored under the key Text1.
    QLineEdit* field() { return window().findChild<QLineEdit*>(QStringLiteral("Text1")); }
    QTableView* list(int number)
    {
        // ListView1 is the document list and ListView2 the results list.
        return window().findChild<QTableView*>(QStringLiteral("ListView%1").arg(number));
    }
    // The results list's rows as shown (filtered, sorted).
    ShownResultsModel& shownRows()
    {
        // The results view shows a RowWindowModel whose source is the ShownResultsModel; the two
        // casts unwrap that chain to reach the filtered and sorted rows that sort and filter tests
        // drive.
        return *qobject_cast<ShownResultsModel*>(&qobject_cast<RowWindowModel*>(list(2)->model())->source());
    }

    // Goes straight to the document list, past the file dialog and its size check, so a path need
    // not exist.
    void addDocuments(const QStringList& paths) { window().documents().add(paths); }

    // Clicks "Start Counting Phrases" and waits for the run to end.
    void count()
    {
        // The spy is set up before the click because a refused run ends inside click();
        // countingEnded must fire for refusals too, or the wait below would fail in the tests that
        // expect a refusal.
        QSignalSpy ended(&window(), &MainWindow::countingEnded);
        button(7)->click();
        if (ended.isEmpty()) {
            // Only waits when the run did not already end during the click; 60 seconds covers a
            // real run over the sample documents.
            ASSERT_TRUE(ended.wait(60000));
        }
    }

    // Starts a run whose reader holds at its first document.
    void startHeldRun()
    {
        // Only a.docx has text; b.docx is listed too, so the run still has a document left when
        // the test acts.
        reader.texts.insert(QStringLiteral("/d/a.docx"), QStringLiteral("one two one two\r"));
        addDocuments({ QStringLiteral("/d/a.docx"), QStringLiteral("/d/b.docx") });
        lengthBox(2)->setChecked(true);
        // Makes reads block until release(), and waitForReads(1) returns once the first read has
        // begun, so the run is known to be busy when this helper returns.
        reader.hold();
        button(7)->click();
        reader.waitForReads(1);
    }

    void doubleClick(QTableView* view, QPoint at)
    {
        // Double-clicks in viewport coordinates, where the view handles mouse events.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    void moveOver(QWidget* widget)
    {
        // A synthetic move at (2, 2) inside the widget, with the global point mapped from it, sent
        // directly so the window reacts as to hovering without moving the real cursor.
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    // Setting the current index on column 0; the keyboard tests below check which rows end up
    // selected.
    void select(QTableView* view, int row) { view->setCurrentIndex(view->model()->index(row, 0)); }
    QStringList resultRows()
    {
        // Reads the results model itself, not the view, so the rows come in model order whatever
        // sort or filter the view applies.
        QStringList rows;
        const ResultsModel& model = window().results();
        for (int r = 0; r < model.rowCount(); ++r)
            rows.append(model.cellText(r, 0) + u'|' + model.cellText(r, 1) + u'|' + model.cellText(r, 2));
        return rows;
    }

    int randomValue = 0; // what the random source gives: 6 makes the one-in-a-hundred home-page visit
    // Every range the random source was asked for, in call order, cleared by tests that open
    // several times.
    std::vector<int> randomRanges;
    // The result of the last open(), kept so tests can check start-up stopped or went on.
    bool startedUp = false;
};

TEST_F(MainWindowTest, ControlsStandWhereTheLayoutPutsThem)
{
    open();
    // The original layout, with the strip of progress and list controls added below it: the window's
    // size when it opens, and its smallest.
    EXPECT_EQ(window().size(), QSize(536, 565 + 96));
    // The minimum equals the opening size, so the window can grow but never shrink below the
    // design.
    EXPECT_EQ(window().minimumSize(), window().size());
    EXPECT_EQ(window().windowTitle(), title);
    EXPECT_TRUE(window().windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window().windowFlags() & Qt::WindowMinimizeButtonHint);

    // Each control's object name, its caption (null where no caption is checked) and its geometry
    // in its parent's coordinates; Label1, Text1 and PushButton10 sit inside Frame1, so their
    // rectangles are relative to the frame.
    const struct {
        const char* name;
        const char* caption;
        QRect geometry;
    } controls[] = {
        { "PushButton5", "Help", { 8, 8, 520, 27 } },
        { "ListView1", nullptr, { 8, 41, 520, 105 } },
        { "PushButton1", "Add Word File(s)", { 8, 152, 256, 27 } },
        { "PushButton4", "Add All Word File(s) In Folder", { 272, 152, 256, 27 } },
        { "PushButton3", "Clear List", { 8, 186, 256, 27 } },
        { "PushButton11", "Load Sample/Example Files", { 272, 186, 256, 27 } },
        { "Frame1", "Number Of Words In Phrase", { 8, 217, 520, 102 } },
        { "PushButton7", "Start Counting Phrases", { 8, 327, 520, 27 } },
        { "ListView2", nullptr, { 8, 361, 520, 129 } },
        { "PushButton6", "Save Results As Text File", { 8, 496, 256, 27 } },
        { "PushButton2", "Save Results As Excel File", { 272, 498, 256, 27 } },
        { "PushButton8", "Copy Results To Clipboard", { 8, 530, 256, 27 } },
        { "PushButton9", "Clear List", { 272, 530, 256, 27 } },
        { "StatusPanel", nullptr, { 8, 565, 520, 90 } },
        { "Label1", "More:", { 16, 72, 32, 15 } },
        { "Text1", nullptr, { 56, 68, 377, 23 } },
        { "PushButton10", "Help", { 440, 68, 64, 23 } },
    };
    for (const auto& control : controls) {
        SCOPED_TRACE(control.name);
        auto* widget = window().findChild<QWidget*>(QLatin1String(control.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), control.geometry);
        const bool isButton = qobject_cast<QPushButton*>(widget) != nullptr;
        // Every control uses bold Arial, buttons at 11.25 points and the rest at 9, so a font
        // fallback or size change fails here.
        EXPECT_EQ(widget->font().family(), QStringLiteral("Arial"));
        EXPECT_TRUE(widget->font().bold());
        EXPECT_EQ(widget->font().pointSizeF(), isButton ? 11.25 : 9.0);
        if (!control.caption)
            continue;
        QString caption;
        // The caption lives in a different property per widget type: button text, group box title
        // or label text.
        if (auto* b = qobject_cast<QPushButton*>(widget))
            caption = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(widget))
            caption = g->title();
        else if (auto* l = qobject_cast<QLabel*>(widget))
            caption = l->text();
        EXPECT_EQ(caption, QLatin1String(control.caption));
    }
    // Confirms the field really belongs to the frame, which the frame-relative rectangles above
    // rely on.
    EXPECT_EQ(window().findChild<QWidget*>(QStringLiteral("Text1"))->parentWidget()->objectName(), "Frame1");

    // Left edges of the two rows of nine boxes; the rows match except the sixth column, one pixel
    // apart.
    const int lefts[2][9]
        = { { 16, 73, 131, 188, 245, 303, 360, 417, 475 }, { 16, 73, 131, 188, 245, 304, 360, 417, 475 } };
    for (int length = 2; length <= 19; ++length) {
        SCOPED_TRACE(length);
        QCheckBox* box = lengthBox(length);
        ASSERT_NE(box, nullptr);
        const int i = length - 2;
        // First row at 20; the second at 43, except its last two boxes at 44. Length 18 gives i =
        // 16, so lefts[1][7] = 417 and top 44.
        const int top = i < 9 ? 20 : (i >= 16 ? 44 : 43);
        EXPECT_EQ(box->geometry(), QRect(lefts[i / 9][i % 9], top, 37, 17));
        EXPECT_EQ(box->text(), QString::number(length));
        EXPECT_EQ(box->font().family(), "Arial");
        EXPECT_TRUE(box->font().bold());
        EXPECT_EQ(box->parentWidget()->objectName(), "Frame1");
    }

    // The lists' tool tips, checked word for word.
    EXPECT_EQ(list(1)->toolTip(),
        "Drag and drop files here. Double-click item to remove it. Move | line to right and "
        "out of window to reveal full names.");
    EXPECT_EQ(list(2)->toolTip(),
        "Double-click item to remove it. Move | line to right and out of window to reveal "
        "full names.");
    // Lists each header as "text@width", so one comparison checks captions and column widths
    // together, such as "Results@233".
    const auto headers = [](QTableView* view) {
        QStringList texts;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            texts.append(view->model()->headerData(c, Qt::Horizontal).toString() + u'@'
                + QString::number(view->columnWidth(c)));
        return texts;
    };
    EXPECT_EQ(headers(list(1)), QStringList({ " Word File(s)@467" }));
    EXPECT_EQ(headers(list(2)), QStringList({ "Results@233", " Word Count@113", "Frequency@113" }));
}

// A larger window gives the room gained to the lists, the results list three quarters of the height; the
// other controls keep their places beside their lists, none overlaps another or leaves the window, and
// the design size brings every control back to its place to the pixel.
TEST_F(MainWindowTest, GrowingTheWindowGivesTheRoomToTheLists)
{
    open();
    // Design geometry of the window's direct children only; Text1 and PushButton10 live in the
    // frame and are checked below at literal rectangles.
    QMap<QString, QRect> design;
    const QList<QWidget*> controls = window().findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls)
        design.insert(control->objectName(), control->geometry());
    const int designColumn = list(2)->columnWidth(0);

    // 400 pixels gained each way, so each expected rectangle below is the design one adjusted by
    // part of that 400.
    window().resize(936, 1061); // 400 wider, 400 higher
    EXPECT_EQ(window().size(), QSize(936, 1061));
    const auto at = [this](const char* name) { return window().findChild<QWidget*>(name)->geometry(); };
    // The document list takes 100 of the 400 extra pixels of height.
    EXPECT_EQ(at("ListView1"), design["ListView1"].adjusted(0, 0, 400, 100));
    // The results list moves down by the 100 the document list took and grows by the other 300:
    // top +100, bottom +400.
    EXPECT_EQ(at("ListView2"), design["ListView2"].adjusted(0, 100, 400, 400));
    EXPECT_EQ(at("PushButton5"), design["PushButton5"].adjusted(0, 0, 400, 0));
    // Buttons side by side share the width gained: the left one grows by 200, the right one moves
    // 200 and grows 200.
    EXPECT_EQ(at("PushButton1"), design["PushButton1"].adjusted(0, 100, 200, 100));
    EXPECT_EQ(at("PushButton4"), design["PushButton4"].adjusted(200, 100, 400, 100));
    EXPECT_EQ(at("Frame1"), design["Frame1"].adjusted(0, 100, 400, 100));
    // Inside the frame the field keeps its origin and takes all 400 pixels of width, and its Help
    // button moves by the same 400.
    EXPECT_EQ(at("Text1"), QRect(56, 68, 377 + 400, 23));
    EXPECT_EQ(at("PushButton10"), QRect(440 + 400, 68, 64, 23));
    EXPECT_EQ(at("PushButton7"), design["PushButton7"].adjusted(0, 100, 400, 100));
    EXPECT_EQ(at("PushButton2"), design["PushButton2"].adjusted(200, 400, 400, 400));
    EXPECT_EQ(at("PushButton8"), design["PushButton8"].adjusted(0, 400, 200, 400));
    EXPECT_EQ(at("StatusPanel"), design["StatusPanel"].adjusted(0, 400, 400, 400));
    // Only the phrase column widens; the count and frequency columns keep their widths.
    EXPECT_EQ(list(2)->columnWidth(0), designColumn + 400); // the phrases take the width gained
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_TRUE(window().rect().contains(control->geometry()));
        for (QWidget* other : controls) {
            // Hidden controls are skipped, since they may keep stale geometry that overlaps
            // others.
            if (other != control && !other->isHidden() && !control->isHidden()) {
                EXPECT_FALSE(control->geometry().intersects(other->geometry()))
                    << other->objectName().toStdString();
            }
        }
    }

    // Odd sizes and the way back; the window never becomes smaller than the design.
    for (const QSize size : { QSize(537, 662), QSize(1921, 1201), QSize(536, 661), QSize(300, 300) }) {
        window().resize(size);
        for (QWidget* control : controls)
            EXPECT_TRUE(window().rect().contains(control->geometry())) << control->objectName().toStdString();
    }
    EXPECT_EQ(window().size(), QSize(536, 661));
    for (QWidget* control : controls)
        EXPECT_EQ(control->geometry(), design[control->objectName()]) << control->objectName().toStdString();
    EXPECT_EQ(list(2)->columnWidth(0), designColumn);
    // Resizing here writes no geometry: either no settings file exists or the key reads as empty.
    EXPECT_FALSE(QFile::exists(settingsFile()) && SettingsStore().read("WindowGeometry") != QString());
}

// The size and maximised state are stored only when the user changes them, and the next start opens so.
TEST_F(MainWindowTest, TheWindowOpensAtTheSizeTheUserGaveIt)
{
    open({}, true);
    // Waits long enough for any delayed write; opening alone leaves the key absent.
    QTest::qWait(400);
    EXPECT_EQ(SettingsStore().read("WindowGeometry", "absent"), "absent");
    window().resize(800, 700);
    // QTRY_COMPARE polls, since the size can reach the store after the resize event; the stored
    // form is width, 'x', height.
    QTRY_COMPARE(SettingsStore().read("WindowGeometry"), QStringLiteral("800x700"));
    window().close();

    open({}, true);
    EXPECT_EQ(window().size(), QSize(800, 700));
    window().showMaximized();
    // Maximising appends " maximised" to the normal size, which stays 800x700.
    QTRY_COMPARE(SettingsStore().read("WindowGeometry"), QStringLiteral("800x700 maximised"));

    // A stored maximised state opens maximised, and showNormal then restores the stored normal
    // size of 700x680.
    storeSettings({ { "WindowGeometry", "700x680 maximised" } });
    open({}, true);
    EXPECT_TRUE(window().isMaximized());
    window().showNormal();
    EXPECT_EQ(window().size(), QSize(700, 680));

    // Too small for the layout, or not a size: the design's size, and nothing is written.
    for (const char* stored : { "100x100", "wide", "" }) {
        storeSettings({ { "WindowGeometry", stored } });
        open({}, true);
        QTest::qWait(400);
        EXPECT_EQ(window().size(), QSize(536, 661));
        EXPECT_EQ(SettingsStore().read("WindowGeometry"), QLatin1String(stored));
    }
}

// How far the lightest or darkest pixel of an area stands out from the area's most common colour, from 0
// (one colour: nothing drawn, or text in the background's colour) to 255.
int contrastIn(const QImage& image, const QRect& area)
{
    QMap<QRgb, int> counts;
    // Pixels outside the image are dropped; an area wholly outside gives no counts and a contrast
    // of 0.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    if (counts.isEmpty())
        return 0;
    // The most frequent colour is taken as the background; on a tie, max_element keeps the first,
    // which is the lowest QRgb in the map's order.
    const QRgb ground
        = std::max_element(counts.keyValueBegin(), counts.keyValueEnd(), [](const auto& a, const auto& b) {
              return a.second < b.second;
          })->first;
    int most = 0;
    for (const QRgb colour : counts.keys())
        most = std::max(most, std::abs(QColor(colour).lightness() - QColor(ground).lightness()));
    return most;
}

// Under a scheme of light text on dark ground every caption, label and the status line stand out from
// what is behind them, and so does the occurrences window's highlighted phrase.
TEST_F(MainWindowTest, UnderADarkSchemeEveryCaptionIsReadable)
{
    const QPalette light = QApplication::palette();
    // The scope guard puts the light palette back when the test ends, also after a failed ASSERT
    // returns early, so later tests draw as usual.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    QPalette dark;
    for (const auto role : { QPalette::Window, QPalette::Button, QPalette::AlternateBase })
        dark.setColor(role, QColor(53, 53, 53));
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    for (const auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        dark.setColor(role, QColor(230, 230, 230));
    QApplication::setPalette(dark);
    open();
    // A document where "the end" appears twice, so the run leaves a row for the occurrences window
    // below.
    reader.texts.insert(QStringLiteral("/d/a.docx"), QStringLiteral("the end of it\rthe end\r"));
    addDocuments({ QStringLiteral("/d/a.docx") });
    lengthBox(2)->setChecked(true);
    count();

    const QImage shot = window().grab().toImage();
    // Maps a widget-local rectangle into window coordinates, where the grabbed image is addressed.
    const auto areaOf = [this](QWidget* widget, QRect part) {
        return QRect(widget->mapTo(&window(), part.topLeft()), part.size());
    };
    std::vector<std::pair<QString, QRect>> captions;
    for (QLabel* label : window().findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty())
            captions.emplace_back(label->text(), areaOf(label, label->rect()));
    }
    for (QCheckBox* box : window().findChildren<QCheckBox*>())
        captions.emplace_back(box->text(), areaOf(box, box->rect().adjusted(18, 0, 0, 0))); // past the box
    auto* frame = window().findChild<QGroupBox*>(QStringLiteral("Frame1"));
    // The frame's title area is estimated from its font metrics, starting 8 pixels in.
    captions.emplace_back(frame->title(),
        areaOf(frame,
            QRect(8, 0, frame->fontMetrics().horizontalAdvance(frame->title()),
                frame->fontMetrics().height())));
    // At least the eighteen length boxes plus the frame title and the visible labels.
    ASSERT_GE(captions.size(), 24u);
    for (const auto& [text, area] : captions)
        EXPECT_GT(contrastIn(shot, area), 100) << text.toStdString();

    select(list(2), 0);
    list(2)->findChild<QAction*>("ShowOccurrencesAction")->trigger();
    auto* dialog = window().findChild<OccurrencesDialog*>();
    ASSERT_NE(dialog, nullptr);
    // Column 2 is the phrase cell; the 2-pixel inset keeps grid lines and the focus frame out of
    // the measure.
    const QRect phrase = dialog->list()->visualRect(dialog->list()->model()->index(0, 2));
    EXPECT_GT(contrastIn(dialog->list()->viewport()->grab().toImage(), phrase.adjusted(2, 2, -2, -2)), 100);
    dialog->close();
}

TEST_F(MainWindowTest, TabOrderFollowsTheDesign)
{
    open();
    // The focus chain the layout gives; boxes are named by their length, so the order of lengths
    // between buttons is checked too.
    const QStringList expected = { "ListView1", "ListView2", "PushButton1", "PushButton4", "PushButton3",
        "PushButton7", "PushButton6", "PushButton2", "PushButton9", "Check1[2]", "Check1[3]", "Check1[4]",
        "Check1[5]", "Check1[6]", "Check1[7]", "Check1[8]", "Check1[9]", "Check1[10]", "Check1[11]",
        "Check1[12]", "PushButton5", "PushButton8", "Check1[13]", "Check1[14]", "Check1[15]", "Check1[16]",
        "Check1[17]", "PushButton11", "Text1", "Check1[18]", "Check1[19]", "PushButton10" };
    QStringList order;
    QWidget* widget = list(1);
    // Starts at the document list and keeps only widgets that take Tab focus; the step limit stops
    // the walk if the chain cycles before enough entries are found.
    for (int step = 0; step < 1000 && order.size() < expected.size(); ++step) {
        if (widget->focusPolicy() & Qt::TabFocus) {
            auto* box = qobject_cast<QCheckBox*>(widget);
            order.append(box ? QStringLiteral("Check1[%1]").arg(box->text()) : widget->objectName());
        }
        widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order, expected);
}

TEST_F(MainWindowTest, StartUpRestoresTheLengthsFromTheSettings)
{
    const struct {
        const char* name;
        QList<std::pair<QString, QString>> stored;
        QList<int> checked;
        QString field;
    } cases[] = {
        { "fresh store: all unticked, the field empty", {}, {}, "" },
        { "Phrases5 is the box of 7", { { "Phrases5", "1" } }, { 7 }, "" },
        { "first and last box", { { "Phrases0", "1" }, { "Phrases17", "1" }, { "Phrases3", "0" } }, { 2, 19 },
            "" },
        { "text not beginning with a number reads as 0", { { "Phrases1", "yes" }, { "Phrases2", " 1" } },
            { 4 }, "" },
        { "stored field text", { { "Text1", "20, 21" } }, {}, "20, 21" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store, so no key from the case before is read.
        QFile::remove(settingsFile());
        storeSettings(c.stored);
        open();
        QList<int> checked;
        for (int length = 2; length <= 19; ++length) {
            if (lengthBox(length)->isChecked())
                checked.append(length);
        }
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(field()->text(), c.field);
        // Restoring the field stores it again; the design text never survives.
        EXPECT_EQ(SettingsStore().read("Text1", "absent"), c.field);
    }
    // Restoring settings never shows a box, in any case.
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(MainWindowTest, EveryChangeOfALengthControlIsWrittenAtOnce)
{
    open();
    const auto fileText = [this] {
        // Reads the settings file itself, so the test proves a change reached the disk and not
        // only the store in memory.
        QFile file(settingsFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QTest::mouseClick(lengthBox(5), Qt::LeftButton);
    EXPECT_TRUE(lengthBox(5)->isChecked());
    // Box 5 is index 3, so its key is Phrases3.
    EXPECT_TRUE(fileText().contains("Phrases3=1"));
    QTest::mouseClick(lengthBox(5), Qt::LeftButton);
    EXPECT_TRUE(fileText().contains("Phrases3=0"));

    field()->setFocus();
    QTest::keyClicks(field(), "20");
    // The field is stored on each change, so typing "20" and then " 2" stores "20" and then "20
    // 2".
    EXPECT_EQ(SettingsStore().read("Text1"), "20");
    QTest::keyClicks(field(), " 2");
    EXPECT_EQ(SettingsStore().read("Text1"), "20 2");
    EXPECT_TRUE(fileText().contains("Text1=20 2"));

    // What was written is what the next start shows.
    open();
    // The second click unticked box 5, and that is what the new window shows.
    EXPECT_FALSE(lengthBox(5)->isChecked());
    EXPECT_EQ(field()->text(), "20 2");
}

TEST_F(MainWindowTest, HelpButtonsShowTheirTexts)
{
    open();
    button(5)->click();
    button(10)->click();
    const std::vector<ShownBox> expected
        = { note("For your information: This software considers \"low-budget job\" to be a two word phrase."),
              note("You can list additional numbers separated by comma or space such as: 20, 21, 22, 23") };
    // Button 5 is the phrase help and button 10 the field's help; each shows one plain box, in
    // click order.
    EXPECT_EQ(prompter.shown, expected);
}

TEST_F(MainWindowTest, AddFilesAppendsWhatTheDialogReturns)
{
    open();
    const QString tooMany = QStringLiteral(
        "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");
    // The buffer holds the folder, each name and their terminators: 30000 characters in all.
    // "/d" NUL name NUL "a" NUL NUL: 3 + 29994 + 2 + 1 characters.
    const QString longName = QString(29993, u'n');
    // Each case: what the dialog returns, the paths then in the list, and the message texts shown.
    const struct {
        const char* name;
        QStringList chosen;
        QStringList added;
        QStringList messages;
    } cases[] = {
        { "cancelled", {}, {}, {} },
        { "one file, as returned", { "/docs//odd.doc" }, { "/docs//odd.doc" }, {} },
        { "several, in the dialog's order", { "/docs/b.doc", "/docs/a.doc" },
            { "/docs/b.doc", "/docs/a.doc" }, {} },
        { "several in the root folder", { "/a.doc", "/b.doc" }, { "/a.doc", "/b.doc" }, {} },
        { "any extension", { "/docs/notes.txt" }, { "/docs/notes.txt" }, {} },
        { "exactly fills the buffer", { "/d/" + longName, "/d/a" }, { "/d/" + longName, "/d/a" }, {} },
        { "one character too many", { "/d/" + longName + "x", "/d/a" }, {}, { tooMany } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window().documents().clear();
        prompter.shown.clear();
        // Answers are taken one per click, so each case gives its dialog exactly one selection.
        chooser.selections = { c.chosen };
        button(1)->click();
        EXPECT_EQ(window().documents().paths(), c.added);
        EXPECT_EQ(prompter.texts(), c.messages);
    }
    // The open dialog's title and filter, as the last click left them.
    EXPECT_EQ(chooser.title, "Add File(s) - Hold Ctrl to select multiple files");
    EXPECT_EQ(chooser.filter,
        "Word Files (*.doc*);;All Documents (*.doc* *.rtf *.odt *.ott *.fodt);;All Files (*)");

    // Adding the same file twice gives two entries.
    window().documents().clear();
    // The same file chosen twice is not merged; both entries stay.
    chooser.selections = { { "/docs/a.doc" }, { "/docs/a.doc" } };
    button(1)->click();
    button(1)->click();
    EXPECT_EQ(window().documents().paths(), QStringList({ "/docs/a.doc", "/docs/a.doc" }));
}

TEST_F(MainWindowTest, DocumentsAreRemovedByDeleteDoubleClickAndClear)
{
    open();
    window().show();
    addDocuments({ "/a.doc", "/b.doc", "/c.doc", "/d.doc" });

    // Delete with no selection is a no-op; Shift+Delete still removes the selected entry, so
    // modifiers do not block it.
    QTest::keyClick(list(1), Qt::Key_Delete); // nothing selected: nothing removed
    select(list(1), 1);
    QTest::keyClick(list(1), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(window().documents().paths(), QStringList({ "/a.doc", "/c.doc", "/d.doc" }));

    // A double-click anywhere removes the selected entry, also below the last row.
    select(list(1), 2);
    // Row 2 of a, c, d is "/d.doc"; the click lands below the rows, yet the selected entry goes.
    doubleClick(list(1), QPoint(100, list(1)->viewport()->height() - 5));
    EXPECT_EQ(window().documents().paths(), QStringList({ "/a.doc", "/c.doc" }));

    button(3)->click();
    EXPECT_EQ(window().documents().count(), 0);
    // On an empty list Delete and double-click do nothing and show no box.
    QTest::keyClick(list(1), Qt::Key_Delete);
    doubleClick(list(1), QPoint(10, 10));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(MainWindowTest, RunChecksDocumentsBeforeLengths)
{
    open();
    // Rows set by hand first, so the test can see that a refused run leaves them as they were.
    window().results().setTable(tableOf("x y x y\r"));
    const QStringList oldRows = resultRows();
    ASSERT_FALSE(oldRows.isEmpty());

    // With neither documents nor lengths, only noFiles shows: the document check comes first and
    // the run stops there.
    count(); // no documents and no lengths
    EXPECT_EQ(prompter.shown, std::vector<ShownBox>({ note(noFiles) }));

    prompter.shown.clear();
    addDocuments({ "/d/a.docx" });
    // " , x" holds no number, so with no box ticked the run is refused with noLengths.
    field()->setText(" , x");
    count();
    EXPECT_EQ(prompter.shown, std::vector<ShownBox>({ note(noLengths) }));
    EXPECT_EQ(window().pointer(), Pointer::Default);
    EXPECT_EQ(resultRows(), oldRows);
    EXPECT_FALSE(window().isBusy());
    // A refused run never reaches the reader.
    EXPECT_TRUE(reader.pathsRead().isEmpty());
}

TEST_F(MainWindowTest, RunAsksWhenTheReadersApplicationIsOpen)
{
    const QString question = QStringLiteral(
        "Word may be open. It is recommended that you close Word first. Use Ctrl+Alt+Del > Task Manager > "
        "WINWORD.EXE if necessary.\r\n\r\nWould you like to proceed anyway?");
    open();
    // The reader reports its outside application as running, so each start first asks the
    // question.
    reader.outsideApplicationRunning = true;
    reader.texts.insert("/d/a.docx", "a b a b\r");

    // No: nothing else happens, not even the document check.
    prompter.answers = { false };
    // With No, the run stops before the document check: no noFiles box, although the list is
    // empty.
    count();
    EXPECT_EQ(prompter.shown, std::vector<ShownBox>({ { title, question, Prompter::Icon::None, true } }));
    EXPECT_FALSE(window().isBusy());

    // Yes: the run goes on.
    prompter.shown.clear();
    prompter.answers = { true };
    addDocuments({ "/d/a.docx" });
    lengthBox(2)->setChecked(true);
    // With Yes, the run goes on and ends with the done box after the question.
    count();
    EXPECT_EQ(prompter.shown,
        std::vector<ShownBox>({ { title, question, Prompter::Icon::None, true }, note(done) }));
    // "a b a b" gives "a b" twice and "b a" once; only "a b" is listed.
    EXPECT_EQ(resultRows(), QStringList({ " a b|2|2" }));
}

TEST_F(MainWindowTest, RunFillsTheListLikeTheCoreAndReportsUnreadableDocuments)
{
    open();
    reader.texts.insert("/d/a.docx", "The cat sat. The cat sat\rA a a\r");
    reader.texts.insert("/d/b.docx", "the CAT sat on the mat\ra a\r");
    // Two of the four paths have no text in the reader, so reading them fails.
    addDocuments({ "/d/a.docx", "/d/missing.docx", "/d/b.docx", "/d/gone.docx" });
    lengthBox(3)->setChecked(true);
    // Lengths come from both the ticked box (3) and the field (2), counted in one run.
    field()->setText("2");

    count();
    const auto report = [](const QString& path) {
        // Each unreadable document gives one warning box naming its path, in list order; the run
        // goes on and ends with done.
        return ShownBox { "Application Error",
            "The document \"" + path
                + "\" cannot be opened: not found\r\nin "
                  "Lexomira2021/08/31.Word1.ReturnDocumentString at line 106\r\r"
                  "Please email screenshot of this message to support@lexomira.example",
            Prompter::Icon::Warning, false };
    };
    EXPECT_EQ(prompter.shown,
        std::vector<ShownBox>({ report("/d/missing.docx"), report("/d/gone.docx"), note(done) }));
    // Rows in the order the core gives them, checked against the core below.
    EXPECT_EQ(resultRows(), QStringList({ " cat sat|2|2", " the cat sat|3|2", " a a|2|3", " the cat|2|3" }));

    // The same documents counted by the core directly give the same rows.
    const PhraseTable expected
        = countPhrases({ "/d/a.docx", "/d/missing.docx", "/d/b.docx", "/d/gone.docx" }, { { 3, 2 } }, reader)
              .table;
    ASSERT_EQ(std::size_t(window().results().rowCount()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(window().results().cellText(int(i), 0), u' ' + expected.phrase(i));
    EXPECT_EQ(window().pointer(), Pointer::Default);
}

TEST_F(MainWindowTest, OutOfMemoryIsOneReportNamingTheMemoryLimitSetting)
{
    // A stored limit of 3G is what the out-of-memory report names back.
    storeSettings({ { "MemoryLimit", "3G" } });
    open();
    reader.outOfMemory = true;
    addDocuments({ "/d/a.docx", "/d/b.docx", "/d/c.docx" });
    lengthBox(2)->setChecked(true);
    count();
    ASSERT_EQ(prompter.shown.size(), 2U);
    // One report for the whole run, however many documents fail, then the done box.
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Out of memory: ")) << prompter.shown[0].text.toStdString();
    EXPECT_TRUE(prompter.shown[0].text.contains("(its memory limit was 3.0 GiB)"));
    // The report suggests a setting; here 1536M, half of the 3072 MiB limit.
    EXPECT_TRUE(prompter.shown[0].text.contains("MemoryLimit=1536M"));
    EXPECT_EQ(prompter.shown[1], note(done));
    // A run that ran out of memory leaves no rows.
    EXPECT_EQ(resultRows(), QStringList());
}

TEST_F(MainWindowTest, MemoryBoxStoresTheLimitTheNextCountUses)
{
    storeSettings({ { "MemoryLimit", "3G" } });
    open();
    // An editable combo box holding the stored limit, named like its settings key.
    auto* box = window().findChild<QComboBox*>("MemoryLimit");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentText(), "3G");
    // Selects the whole text, types over it and confirms with Return, as a user would.
    const auto type = [box](const QString& text) {
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    };
    const auto stored = [] { return SettingsStore().read(QStringLiteral("MemoryLimit")); };

    // A typed size is stored as the user wrote it; a slip is refused and the stored size shows again.
    type("1536m");
    // Stored with its unit upper-cased.
    EXPECT_EQ(stored(), "1536M");
    type("lots");
    EXPECT_EQ(stored(), "1536M");
    // Refused text is not kept in the box: it shows the stored size again.
    EXPECT_EQ(box->currentText(), "1536M");
    type("0.5M"); // below the smallest limit a count accepts
    EXPECT_EQ(stored(), "1536M");

    // The next count runs within it: the out-of-memory report names the limit it had.
    reader.outOfMemory = true;
    addDocuments({ "/d/a.docx", "/d/b.docx" });
    lengthBox(2)->setChecked(true);
    count();
    ASSERT_FALSE(prompter.shown.empty());
    // The next run uses the stored 1536M, which the report shows as 1.5 GiB.
    EXPECT_TRUE(prompter.shown[0].text.contains("(its memory limit was 1.5 GiB)"))
        << prompter.shown[0].text.toStdString();

    // "Automatic" stores nothing: the machine's share applies again.
    box->setCurrentIndex(box->findText("Automatic"));
    // setCurrentIndex does not emit activated, which in Qt fires only on user choice, so the
    // signal is sent by hand to run the handler.
    Q_EMIT box->activated(box->currentIndex());
    EXPECT_EQ(stored(), "");
    EXPECT_EQ(box->currentText(), "Automatic");
}

TEST_F(MainWindowTest, WindowAnswersDuringARunAndGuardsItsLists)
{
    open();
    window().show();
    // Rows set by hand before the run, so the test sees that starting empties them.
    window().results().setTable(tableOf("x y x y z z z\r"));
    startHeldRun();
    ASSERT_TRUE(window().isBusy());
    EXPECT_EQ(window().pointer(), Pointer::Busy);
    EXPECT_EQ(window().results().rowCount(), 0); // emptied when the run starts

    // The window still answers: help, hovering, a second start, the guarded list commands.
    QApplication::processEvents();
    // Help still answers during a run and shows its box.
    button(5)->click();
    EXPECT_EQ(prompter.shown.size(), 1U);
    moveOver(button(1));
    moveOver(list(2)->viewport());
    // Hovering a button or the results list leaves the busy pointer in place.
    EXPECT_EQ(window().pointer(), Pointer::Busy);
    // A second start during a run starts nothing and shows nothing; one done box is counted below.
    button(7)->click();
    select(list(1), 0);
    button(3)->click();
    QTest::keyClick(list(1), Qt::Key_Delete);
    doubleClick(list(1), QPoint(10, 5));
    // Clear, Delete and double-click on the document list are all refused while busy: both entries
    // stay.
    EXPECT_EQ(window().documents().count(), 2);
    chooser.selections = { { "/d/late.docx" } };
    button(1)->click(); // adding is allowed; the run counts the documents listed at its start
    EXPECT_EQ(window().documents().count(), 3);

    // The spy is set up before release, so an end that comes at once is not missed.
    QSignalSpy ended(&window(), &MainWindow::countingEnded);
    reader.release();
    ASSERT_TRUE(ended.wait(20000));
    // Only the two documents listed when the run started are read; the one added later is not.
    EXPECT_EQ(reader.pathsRead().size(), 2);
    EXPECT_FALSE(reader.pathsRead().contains("/d/late.docx"));
    EXPECT_EQ(prompter.shown.back(), note(done));
    EXPECT_EQ(prompter.texts().count(done), 1);
    // "one two one two" gives "one two" twice; the held run's rows replace those set before it.
    EXPECT_EQ(resultRows(), QStringList({ " one two|2|2" }));
    EXPECT_EQ(window().pointer(), Pointer::Default);
    EXPECT_FALSE(window().isBusy());
}

TEST_F(MainWindowTest, ResultsClearWhileBusyButRowsAreNotRemovedThen)
{
    open();
    window().show();
    startHeldRun();
    // Rows put in by hand while the run holds, to see which commands act while busy.
    window().results().setTable(tableOf("x y x y z z z\r"));
    select(list(2), 0);
    doubleClick(list(2), QPoint(10, 5));
    // Double-click removal of a result row is refused while busy: both rows stay.
    EXPECT_EQ(window().results().rowCount(), 2);
    button(9)->click();
    // Clear Results (button 9) still acts while busy.
    EXPECT_EQ(window().results().rowCount(), 0);
    // Releases the reader so the run can end before the window is torn down.
    reader.release();
}

TEST_F(MainWindowTest, ClosingDuringARunEndsItWithoutReadingFurther)
{
    open();
    // More documents than worker threads: each worker holds in its first document when the window closes.
    const int workers = int(std::max(1U, std::thread::hardware_concurrency()));
    for (int i = 0; i < workers + 8; ++i)
        addDocuments({ QStringLiteral("/d/more%1.docx").arg(i) });
    startHeldRun();
    QSignalSpy ended(&window(), &MainWindow::countingEnded);
    // Closing during a run is accepted at once and hides the window.
    EXPECT_TRUE(window().close());
    EXPECT_FALSE(window().isVisible());
    reader.release();
    ASSERT_TRUE(ended.wait(20000));
    // The documents after those being read were never read, and nothing was said.
    EXPECT_LE(reader.pathsRead().size(), workers);
    // Ending through closing shows no box, not even done.
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(window().isBusy());
}

TEST_F(MainWindowTest, ResultRowsAreCheckedRemovedAndCleared)
{
    open();
    window().show();
    reader.texts.insert("/d/a.docx", "a b c a b c a b c d d\r");
    addDocuments({ "/d/a.docx" });
    // Length 1 through the field alone, with no box ticked.
    field()->setText("1");
    count();
    // "d" is met twice and a, b, c three times each; all four are listed.
    ASSERT_EQ(resultRows(), QStringList({ " d|1|2", " a|1|3", " b|1|3", " c|1|3" }));
    ResultsModel& rows = window().results();
    for (int r = 0; r < rows.rowCount(); ++r)
        EXPECT_FALSE(rows.isChecked(r));

    // Space ticks the selected rows, or unticks them when all are ticked.
    const QAbstractItemModel& shown = *list(2)->model();
    // Rows 1 and 2 of the shown model selected across all three columns.
    list(2)->selectionModel()->select(
        QItemSelection(shown.index(1, 0), shown.index(2, 2)), QItemSelectionModel::ClearAndSelect);
    // Not all selected rows are ticked, so Space ticks them; the next Space finds them all ticked
    // and unticks them.
    QTest::keyClick(list(2), Qt::Key_Space);
    EXPECT_EQ(rows.checkedFlags(), std::vector<bool>({ false, true, true, false }));
    // Ticked rows render in row order, columns separated by tabs and each row ended with CRLF.
    EXPECT_EQ(rows.renderCheckedRows(), QString(" a\t1\t3\r\n b\t1\t3\r\n"));
    QTest::keyClick(list(2), Qt::Key_Space);
    EXPECT_EQ(rows.checkedFlags(), std::vector<bool>({ false, false, false, false }));

    // The list's menu ticks or unticks every row.
    const auto action = [this](const QString& text) {
        // Finds a context menu action by its text; null when the list has no such action.
        for (QAction* a : list(2)->actions()) {
            if (a->text() == text)
                return a;
        }
        return static_cast<QAction*>(nullptr);
    };
    action("Check All Rows")->trigger();
    EXPECT_EQ(rows.checkedFlags(), std::vector<bool>(4, true));
    // Rows 1 and 2 are still selected, so only they lose their ticks.
    action("Uncheck Selected Rows")->trigger();
    EXPECT_EQ(rows.checkedFlags(), std::vector<bool>({ true, false, false, true }));
    action("Uncheck All Rows")->trigger();
    EXPECT_EQ(rows.checkedFlags(), std::vector<bool>(4, false));

    // Clicking a row's box ticks that row alone.
    const QRect first = list(2)->visualRect(shown.index(0, 0));
    // 8 pixels into the first cell is where its tick box is drawn, so the click ticks row 0 only.
    QTest::mouseClick(list(2)->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 8, first.center().y()));
    EXPECT_TRUE(rows.isChecked(0));

    // A double-click removes the selected row, wherever it lands; the others keep their order.
    select(list(2), 2);
    // Row 2, " b", goes although the click lands below the rows; the rest keep their order.
    doubleClick(list(2), QPoint(300, list(2)->viewport()->height() - 5));
    EXPECT_EQ(resultRows(), QStringList({ " d|1|2", " a|1|3", " c|1|3" }));
    // The tick on row 0 survives the removal of another row.
    EXPECT_TRUE(rows.isChecked(0));
    list(2)->clearSelection();
    // With no selected row a double-click removes nothing.
    doubleClick(list(2), QPoint(300, list(2)->viewport()->height() - 5));
    EXPECT_EQ(rows.rowCount(), 3);

    button(9)->click();
    EXPECT_EQ(rows.rowCount(), 0);
    // With no rows there is nothing to render, which gives nullopt rather than empty text.
    EXPECT_EQ(rows.renderCheckedRows(), std::nullopt);
    // Only the run's done box was shown in the whole test.
    EXPECT_EQ(prompter.texts(), QStringList({ done }));
}

TEST_F(MainWindowTest, PointerFollowsTheMouseUnlessBusy)
{
    // An empty program folder: no cursor file beside the program.
    QTemporaryDir programFolder;
    open(programFolder.path());
    moveOver(button(7));
    // Buttons ask for the custom pointer, but with no image the arrow shape shows.
    EXPECT_EQ(window().pointer(), Pointer::Custom);
    EXPECT_EQ(window().cursor().shape(), Qt::ArrowCursor); // no image: the default pointer shows
    // The frame's background gives the default pointer.
    moveOver(window().findChild<QWidget*>("Frame1"));
    EXPECT_EQ(window().pointer(), Pointer::Default);
    moveOver(lengthBox(9));
    moveOver(button(10));
    EXPECT_EQ(window().pointer(), Pointer::Custom);
    moveOver(list(2)->viewport());
    // The results list gives the default pointer.
    EXPECT_EQ(window().pointer(), Pointer::Default);
    moveOver(button(1));
    moveOver(&window());
    // Moving off a button onto the window's background goes back to the default.
    EXPECT_EQ(window().pointer(), Pointer::Default);

    // A cursor file beside the program gives the hand image.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(image.save(programFolder.filePath("HAND-M.CUR"), "ico"));
    open(programFolder.path());
    moveOver(button(7));
    // The window opened after the file exists loads it, so the button now shows a bitmap cursor.
    EXPECT_EQ(window().cursor().shape(), Qt::BitmapCursor);
}

TEST_F(MainWindowTest, SamplesCountLikeTheCore)
{
    const QDir samples(test::binaryDir() + "/Samples");
    const QStringList names = samples.entryList({ "*.docx" }, QDir::Files, QDir::Name);
    // Needs the sample documents copied beside the build; without them the test is skipped, not
    // failed.
    if (names.isEmpty())
        GTEST_SKIP() << "no Samples folder beside the build";
    QStringList paths;
    for (const QString& name : names)
        paths.append(samples.filePath(name));
    // The program's own document reader, so this run reads real files.
    const auto documents = makeDefaultDocumentReader();
    auto settings = std::make_unique<SettingsStore>();
    ShellServices services = FakeShell::services(*settings);
    // The test reader in the services is replaced by the real one.
    services.reader = documents.get();
    // A window of its own on the stack, built from these services rather than through open().
    MainWindow samplesWindow(services);
    samplesWindow.startUp();
    samplesWindow.documents().add(paths);
    // Lengths 2 and 4, given through the field alone.
    samplesWindow.findChild<QLineEdit*>("Text1")->setText("2 4");
    QSignalSpy ended(&samplesWindow, &MainWindow::countingEnded);
    samplesWindow.findChild<QPushButton*>("PushButton7")->click();
    ASSERT_TRUE(ended.wait(60000));
    // A run over readable files shows only the done box.
    EXPECT_EQ(prompter.texts(), QStringList({ done }));

    // The core run over the same paths, lengths and reader gives the rows the list must match.
    const PhraseTable expected
        = countPhrases(std::vector<QString>(paths.begin(), paths.end()), { { 2, 4 } }, *documents).table;
    const ResultsModel& rows = samplesWindow.results();
    ASSERT_GT(expected.size(), 100U);
    ASSERT_EQ(std::size_t(rows.rowCount()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // ASSERT stops at the first differing row, and the index printed shows which.
        ASSERT_EQ(rows.cellText(int(i), 0), u' ' + expected.phrase(i)) << i;
        ASSERT_EQ(rows.cellText(int(i), 1), QString::number(expected.row(i).words)) << i;
        ASSERT_EQ(rows.cellText(int(i), 2), QString::number(expected.row(i).frequency)) << i;
    }
}

// A program folder with the optional files beside the program.
struct ProgramFolder {
    // The folder and all that was written into it go when the object is destroyed.
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    QString sample(const QString& name) const { return dir.path() + "/Samples/" + name; }
    // Writes a file under the folder; its bytes default to a short line of text.
    void add(const QString& name, const QByteArray& bytes = "one two\r") const
    {
        EXPECT_TRUE(test::writeFile(dir.filePath(name), bytes));
    }
};

QString recordedSamples()
{
    // The start-up record is read back through unscrambleText; "absent" is returned when the key
    // was never written.
    return unscrambleText(SettingsStore().read("Snapshot", "absent"), "tarnwick");
}

TEST_F(MainWindowTest, FirstStartRecordsTheSamplesAndLaterStartsKeepTheList)
{
    ProgramFolder program;
    program.add("Samples/b.doc");
    program.add("Samples/a.docx");
    open(program.path());
    EXPECT_TRUE(startedUp);
    // Samples are recorded by name order, joined by '|': a.docx before b.doc.
    EXPECT_EQ(recordedSamples(), program.sample("a.docx") + "|" + program.sample("b.doc"));
    EXPECT_EQ(window().windowTitle(), title);
    EXPECT_FALSE(window().windowIcon().isNull());
    // Help is clicked only to read the caption its box carries.
    button(5)->click(); // a Help box, captioned with the short title
    ASSERT_EQ(prompter.shown.size(), 1U);
    EXPECT_EQ(prompter.shown.front().caption, title);
    prompter.shown.clear();

    // A later start keeps what was recorded, even when the folder changed.
    program.add("Samples/c.odt");
    open(program.path());
    // c.odt, added after the first start, is not recorded: a later start keeps the list.
    EXPECT_EQ(recordedSamples(), program.sample("a.docx") + "|" + program.sample("b.doc"));

    // An empty folder stores the empty text, so each start records again until there are files.
    QFile::remove(settingsFile());
    QTemporaryDir empty;
    QDir().mkpath(empty.filePath("Samples"));
    open(empty.path());
    // An empty Samples folder stores empty text rather than nothing.
    EXPECT_EQ(SettingsStore().read("Snapshot", "absent"), "");
    open(program.path());
    // That empty text is recorded over at the next start: three samples, two separators.
    EXPECT_EQ(recordedSamples().count(u'|'), 2);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(MainWindowTest, SkinFileGivesTheWindowTheButtonFace)
{
    const QColor face = QGuiApplication::palette().color(QPalette::Button);
    // The test tells the two looks apart by colour, so the button face must not be white.
    ASSERT_NE(face, QColor(Qt::white));
    for (const bool skinned : { false, true }) {
        SCOPED_TRACE(skinned);
        ProgramFolder program;
        // Any file at this path turns the skin on; its content is not read.
        if (skinned)
            program.add("x/o.cjs", "not read");
        open(program.path());
        // Unskinned, the window draws white; skinned, it draws the palette's button face.
        const QColor expected = skinned ? face : QColor(Qt::white);
        QWidget* frame = window().findChild<QWidget*>("Frame1");
        // Sampled at three places: the window's corner, inside the frame, and right of a box's
        // caption.
        EXPECT_EQ(window().grab().toImage().pixelColor(2, 2), expected);
        EXPECT_EQ(frame->grab().toImage().pixelColor(frame->width() - 4, frame->height() - 4), expected);
        QCheckBox* box = lengthBox(2);
        EXPECT_EQ(box->grab().toImage().pixelColor(box->width() - 2, box->height() / 2), expected);
    }
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(MainWindowTest, HomePageOpensOnceInAHundredStarts)
{
    ProgramFolder program;
    program.add("README.md", "# Lexomira\n");
    ProgramFolder withoutReadme;
    const struct {
        const char* name;
        int random;
        const ProgramFolder* folder;
        bool opened;
    } cases[] = {
        { "r = 7 opens the README", 6, &program, true },
        { "any other r opens nothing", 5, &program, false },
        { "r = 100", 99, &program, false },
        { "no README, nothing to open", 6, &withoutReadme, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        urlOpener.opened.clear();
        randomRanges.clear();
        randomValue = c.random;
        open(c.folder->path());
        // Each start asks the random source once, with a range of 100, also when there is no
        // README.
        EXPECT_EQ(randomRanges, std::vector<int>({ 100 }));
        // The home page is the README beside the program, opened as a local file.
        EXPECT_EQ(urlOpener.opened,
            c.opened ? std::vector<QUrl>({ QUrl::fromLocalFile(program.dir.filePath("README.md")) })
                     : std::vector<QUrl>());
    }
}

TEST_F(MainWindowTest, AFailingStartUpStepIsReportedAndTheRestRuns)
{
    ProgramFolder program;
    program.add("README.md", "# Lexomira\n");
    program.add("Samples/a.docx");
    storeSettings({ { "Phrases3", "1" } });
    // The opener fails and the draw is the visiting one, so start-up meets a failing step.
    urlOpener.fails = true;
    randomValue = 6;
    open(program.path());
    // The failure is one warning box naming the start-up step.
    EXPECT_EQ(prompter.shown,
        std::vector<ShownBox>({ { "Application Error",
            "The desktop has no file browser\r\nin Lexomira2021/08/31.Form1.Form_Load at line 106\r\r"
            "Please email screenshot of this message to support@lexomira.example",
            Prompter::Icon::Warning, false } }));
    EXPECT_TRUE(startedUp);
    // The steps after the failed one still ran: samples recorded, title set and lengths restored.
    EXPECT_EQ(recordedSamples(), program.sample("a.docx"));
    EXPECT_EQ(window().windowTitle(), title);
    // Phrases3 is the box of 5.
    EXPECT_TRUE(lengthBox(5)->isChecked());
}

TEST_F(MainWindowTest, WithoutAReaderTheMessageShowsAndTheWindowDoesNot)
{
    storeSettings({ { "Text1", "20" } });
    // The reader reports itself unavailable, which start-up checks.
    reader.available = false;
    open();
    EXPECT_FALSE(startedUp);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(prompter.shown,
        std::vector<ShownBox>({ note("Error 842001. A normal instance of Word could not be created.\r\n\r\n"
                                     "1. Please make sure Word is installed on this computer.\r\n\r\n"
                                     "2. Please open Word normally and make sure a blank document opens "
                                     "immediately without any interrupting window (such as an Word file "
                                     "recovery window).\r\n\r\n"
                                     "3. Please make sure that when you double-click on a DOC or DOCX file "
                                     "that Word opens normally without any interrupting messages.\r\n\r\n"
                                     "4. All versions of Word are supported by this software except for the "
                                     "rare Word Starter and Student editions.") }));
    // The check comes last: the steps before it ran.
    EXPECT_EQ(field()->text(), "20");
    // The title was set before the check, as the field's text also shows.
    EXPECT_EQ(window().windowTitle(), title);
}

TEST_F(MainWindowTest, SampleButtonAddsTheSamplesOnceAndAsksEachTime)
{
    ProgramFolder program;
    program.add("Samples/a.docx");
    program.add("Samples/b.rtf");
    program.add("Samples/c.odt");
    // Stored state the sample button must reset: boxes 7 and 10 and the field text "2 5".
    storeSettings({ { "Phrases5", "1" }, { "Phrases8", "1" }, { "Text1", "2 5" } });
    open(program.path());
    // A recorded sample deleted after the first start is skipped when the button adds samples.
    QFile::remove(program.sample("b.rtf")); // deleted after the first start
    addDocuments({ "/d/mine.docx" });

    // One answer per click: No to the first question, Yes to the second.
    prompter.answers = { false, true };
    button(11)->click();
    button(11)->click();
    // The samples go after the entries already listed, and the second click adds none again.
    EXPECT_EQ(window().documents().paths(),
        QStringList({ "/d/mine.docx", program.sample("a.docx"), program.sample("c.odt") }));
    const ShownBox question { title,
        "Would you like this software to open the folder where these sample files are stored (so that you "
        "can "
        "view them before working with them)?",
        Prompter::Icon::None, true };
    EXPECT_EQ(prompter.shown, std::vector<ShownBox>({ question, question }));
    // Only the second click opens the Samples folder; the path ends in a slash, as sample("")
    // gives it.
    EXPECT_EQ(urlOpener.opened, std::vector<QUrl>({ QUrl::fromLocalFile(program.sample("")) }));

    // Only box "4" stays ticked and the field is empty, each change stored.
    for (int length = 2; length <= 19; ++length)
        EXPECT_EQ(lengthBox(length)->isChecked(), length == 4) << length;
    EXPECT_EQ(field()->text(), "");
    SettingsStore stored;
    // Phrases2 is the box of 4.
    EXPECT_EQ(stored.read("Phrases2"), "1");
    EXPECT_EQ(stored.read("Phrases5"), "0");
    EXPECT_EQ(stored.read("Phrases8"), "0");
    EXPECT_EQ(stored.read("Text1", "absent"), "");
}

TEST_F(MainWindowTest, SampleButtonResetsTheLengthsAlsoWhenLoadingFails)
{
    ProgramFolder program;
    program.add("Samples/a.docx");
    storeSettings({ { "Phrases0", "1" }, { "Text1", "7" } });
    open(program.path());
    // The folder opener fails after the first start.
    urlOpener.fails = true;
    button(11)->click();
    ASSERT_EQ(prompter.shown.size(), 2U);
    // The question comes first, then the failure report naming the button's handler.
    EXPECT_TRUE(prompter.shown[0].question);
    EXPECT_EQ(prompter.shown[1],
        (ShownBox { "Application Error",
            "The desktop has no file browser\r\nin Lexomira2021/08/31.Form1.PushButton11_Click at line "
            "100\r\r"
            "Please email screenshot of this message to support@lexomira.example",
            Prompter::Icon::Warning, false }));
    // Loading still happened, and the lengths were reset too.
    EXPECT_EQ(window().documents().paths(), QStringList({ program.sample("a.docx") }));
    EXPECT_FALSE(lengthBox(2)->isChecked());
    EXPECT_TRUE(lengthBox(4)->isChecked());
    EXPECT_EQ(field()->text(), "");
}

TEST_F(MainWindowTest, FocusStartsOnAddFilesWithItsMarkShowing)
{
    open();
    EXPECT_EQ(window().focusWidget(), button(1));
    // The attribute makes the button draw its focus frame at once, without a key press first.
    EXPECT_TRUE(window().testAttribute(Qt::WA_KeyboardFocusChange));
}

TEST_F(MainWindowTest, TabLeavesTheListsForTheNextControl)
{
    open();
    addDocuments({ "/a.doc", "/b.doc" });
    window().results().setTable(tableOf("a b a b c d c d\r"));
    const struct {
        const char* from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* to;
    } moves[] = {
        { "ListView1", Qt::Key_Tab, Qt::NoModifier, "ListView2" },
        { "ListView2", Qt::Key_Tab, Qt::NoModifier, "PushButton1" },
        { "ListView2", Qt::Key_Tab, Qt::ControlModifier, "PushButton1" },
        { "ListView2", Qt::Key_Backtab, Qt::ShiftModifier, "ListView1" },
        { "ListView2", Qt::Key_Tab, Qt::ShiftModifier, "ListView1" },
        // Back from the first control to the last: the strip's last list control, below the layout.
        { "ListView1", Qt::Key_Backtab, Qt::ShiftModifier | Qt::ControlModifier, "PassageMinimumWords" },
        { "PushButton1", Qt::Key_Backtab, Qt::ShiftModifier, "ListView2" },
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(std::string(move.from) + " to " + move.to);
        auto* from = window().findChild<QWidget*>(move.from);
        // Each move starts with focus on its control and row 0 current in both lists.
        from->setFocus();
        select(list(1), 0);
        select(list(2), 0);
        QTest::keyClick(from, move.key, move.modifiers);
        ASSERT_NE(window().focusWidget(), nullptr);
        EXPECT_EQ(window().focusWidget()->objectName(), move.to);
        // The keys moved focus only; neither list's current row changed.
        EXPECT_EQ(list(1)->currentIndex().row(), 0);
        EXPECT_EQ(list(2)->currentIndex().row(), 0);
    }
}

TEST_F(MainWindowTest, KeyboardMovesSelectTheRowTheyReach)
{
    open();
    // Length 1 over six words, each met twice: six rows.
    window().results().setTable(tableOf("a b c d e f a b c d e f\r", { 1 }));
    ASSERT_EQ(window().results().rowCount(), 6);
    // Selected rows sorted, since the selection model gives them in no set order.
    const auto selectedRows = [this] {
        QList<int> rows;
        for (const QModelIndex& index : list(2)->selectionModel()->selectedRows())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QList<int> selected;
    } moves[] = {
        { Qt::Key_End, Qt::NoModifier, { 5 } },
        { Qt::Key_Home, Qt::NoModifier, { 0 } },
        { Qt::Key_End, Qt::ControlModifier, { 5 } },
        { Qt::Key_Home, Qt::ControlModifier, { 0 } },
        { Qt::Key_Down, Qt::ControlModifier, { 1 } },
        { Qt::Key_End, Qt::ShiftModifier, { 1, 2, 3, 4, 5 } },
        { Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, { 0, 1 } },
    };
    list(2)->setFocus();
    select(list(2), 2);
    for (const auto& move : moves) {
        SCOPED_TRACE(QKeySequence(move.key | move.modifiers).toString().toStdString());
        QTest::keyClick(list(2), move.key, move.modifiers);
        EXPECT_EQ(selectedRows(), move.selected);
        // After every move the current row is among the selected ones.
        EXPECT_TRUE(list(2)->selectionModel()->isRowSelected(list(2)->currentIndex().row(), {}));
    }
    // Space acts on the rows that show as selected.
    QTest::keyClick(list(2), Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End selected row 5 alone, so Space ticks only that row.
    QTest::keyClick(list(2), Qt::Key_Space);
    EXPECT_EQ(
        window().results().checkedFlags(), std::vector<bool>({ false, false, false, false, false, true }));
    // A row with the focus mark but no selection is selected by Space, then ticked.
    list(2)->clearSelection();
    list(2)->selectionModel()->setCurrentIndex(window().results().index(1, 0), QItemSelectionModel::NoUpdate);
    // Space first selects the current row, then ticks it.
    QTest::keyClick(list(2), Qt::Key_Space);
    EXPECT_EQ(selectedRows(), QList<int>({ 1 }));
    EXPECT_TRUE(window().results().isChecked(1));

    // The document list too.
    addDocuments({ "/a.doc", "/b.doc", "/c.doc" });
    list(1)->setFocus();
    select(list(1), 1);
    QTest::keyClick(list(1), Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(list(1)->selectionModel()->isRowSelected(2, {}));
    QTest::keyClick(list(1), Qt::Key_Home);
    EXPECT_TRUE(list(1)->selectionModel()->isRowSelected(0, {}));
    // Home selected row 0, so Delete removes "/a.doc".
    QTest::keyClick(list(1), Qt::Key_Delete);
    EXPECT_EQ(window().documents().paths(), QStringList({ "/b.doc", "/c.doc" }));
}

TEST_F(MainWindowTest, ReturnAndSpacePressTheFocusedButton)
{
    open();
    const QString phrasesHelp
        = "For your information: This software considers \"low-budget job\" to be a two word phrase.";
    const QString numbersHelp
        = "You can list additional numbers separated by comma or space such as: 20, 21, 22, 23";
    const struct {
        int button;
        Qt::Key key;
        QString text;
    } presses[] = {
        { 5, Qt::Key_Return, phrasesHelp },
        { 10, Qt::Key_Enter, numbersHelp },
        { 5, Qt::Key_Space, phrasesHelp },
        { 7, Qt::Key_Return, noFiles },
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.button);
        prompter.shown.clear();
        button(press.button)->setFocus();
        // The key goes straight to the focused button; each press shows its box once.
        QTest::keyClick(button(press.button), press.key);
        EXPECT_EQ(prompter.shown, std::vector<ShownBox>({ note(press.text) }));
    }
}

// A held key reaches the window as repeated presses: marked as repeats, without releases between, or as
// release and press pairs that share a time stamp when the window system's repeat went unrecognised. Each
// way the button's command runs once; two presses run it twice.
TEST_F(MainWindowTest, AHeldKeyPressesAButtonOnce)
{
    open();
    // One key event: press or release, its time stamp, and the window system's repeat flag.
    struct Key {
        bool press;
        quint64 time;
        bool repeat = false;
    };
    const struct {
        const char* name;
        std::vector<Key> keys;
        std::size_t commands;
    } sequences[] = {
        { "marked_repeats",
            { { true, 1 }, { true, 2, true }, { false, 2, true }, { true, 3, true }, { false, 4 } }, 1 },
        { "presses_without_releases", { { true, 1 }, { true, 2 }, { true, 3 }, { false, 4 } }, 1 },
        { "unmarked_pairs",
            { { true, 1 }, { false, 2 }, { true, 2 }, { false, 3 }, { true, 3 }, { false, 9 } }, 1 },
        { "two_presses", { { true, 1 }, { false, 2 }, { true, 5 }, { false, 6 } }, 2 },
    };
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Space }) {
        for (const auto& sequence : sequences) {
            SCOPED_TRACE(std::string(sequence.name) + (key == Qt::Key_Space ? " Space" : " Return"));
            prompter.shown.clear();
            button(5)->setFocus();
            for (const Key& k : sequence.keys) {
                // Space's text is a space and Return's a carriage return, as real key events
                // carry.
                QKeyEvent event(k.press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier,
                    key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"), k.repeat);
                // The stamps are set because the pairing in the unmarked case is decided from
                // them.
                event.setTimestamp(k.time);
                QApplication::sendEvent(button(5), &event);
            }
            EXPECT_EQ(prompter.shown.size(), sequence.commands);
        }
    }

    // As the window system delivers keys: to the window first, which passes them to the focused button.
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    button(5)->setFocus();
    prompter.shown.clear();
    for (int press = 0; press < 2; ++press) {
        // Sent to the window's handle, so the window passes the key to the focused button.
        QTest::keyClick(window().windowHandle(), Qt::Key_Return);
        // The wait makes the two presses' time stamps differ, so they are not taken as one held
        // key.
        QTest::qWait(20); // two presses, not one key's repeat
    }
    EXPECT_EQ(prompter.shown.size(), 2u);
}

TEST_F(MainWindowTest, ControlCharactersShowAsSymbolsAndCopyExactly)
{
    open();
    // A cell end (7) before a phrase and a line break (11) inside a word, as Word's text has them.
    window().results().setTable(tableOf("\x07"
                                        "30 april x\x0by \x07"
                                        "30 april x\x0by\r"));
    ASSERT_EQ(resultRows(),
        QStringList({ " \x07"
                      "30 april|2|2",
            " april x\x0by|2|2" }));
    const QAbstractItemModel& model = *list(2)->model();
    // The display role shows the cell end as U+00A4 and the line break as U+21B5, while the model
    // keeps the raw characters.
    EXPECT_EQ(model.index(0, 0).data().toString(),
        QString::fromUtf8(" \u00a4"
                          "30 april"));
    EXPECT_EQ(model.index(1, 0).data().toString(), QString::fromUtf8(" april x\u21b5y"));
    EXPECT_EQ(model.index(1, 2).data().toString(), "2");

    // Copying the selected rows gives the exact characters.
    list(2)->setFocus();
    list(2)->selectAll();
    QTest::keyClick(list(2), Qt::Key_C, Qt::ControlModifier);
    // The copy takes the raw characters, tabs between columns and a newline after each row.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        QString(" \x07"
                "30 april\t2\t2\n april x\x0by\t2\t2\n"));
}

TEST_F(MainWindowTest, SampleButtonThenCountGivesTheSampleFolderCount)
{
    const QString samples = test::binaryDir() + "/Samples";
    // Every file in the folder, not only .docx, since the button adds each sample format.
    const QStringList names = QDir(samples).entryList(QDir::Files, QDir::Name);
    if (names.isEmpty())
        GTEST_SKIP() << "no Samples folder beside the build";
    const auto documents = makeDefaultDocumentReader();
    auto settings = std::make_unique<SettingsStore>();
    // The build folder serves as the program folder, so its Samples folder is found.
    ShellServices services = FakeShell::services(*settings, test::binaryDir());
    services.reader = documents.get();
    // A draw of 0 never visits the home page.
    services.random = [](int) { return 0; };
    MainWindow samplesWindow(services);
    ASSERT_TRUE(samplesWindow.startUp());
    // No to opening the samples folder.
    prompter.answers = { false };
    samplesWindow.findChild<QPushButton*>("PushButton11")->click();
    QSignalSpy ended(&samplesWindow, &MainWindow::countingEnded);
    samplesWindow.findChild<QPushButton*>("PushButton7")->click();
    ASSERT_TRUE(ended.wait(60000));
    // Exactly two boxes: the folder question and done.
    ASSERT_EQ(prompter.shown.size(), 2U);
    EXPECT_EQ(prompter.shown.back(), note(done));
    EXPECT_TRUE(urlOpener.opened.empty());

    // The whole folder, every format, counted in four-word phrases.
    std::vector<QString> paths;
    for (const QString& name : names)
        paths.push_back(samples + u'/' + name);
    // The button listed the folder's files in name order.
    EXPECT_EQ(samplesWindow.documents().paths(), QStringList(paths.begin(), paths.end()));
    // The button leaves only box 4 ticked, so the run counts four-word phrases.
    const PhraseTable expected = countPhrases(paths, { { 4 } }, *documents).table;
    const ResultsModel& rows = samplesWindow.results();
    ASSERT_GT(expected.size(), 10U);
    ASSERT_EQ(std::size_t(rows.rowCount()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(rows.cellText(int(i), 0), u' ' + expected.phrase(i)) << i;
}

} // namespace
} // namespace lexomira

namespace lexomira {
namespace {

// Adds a two-document run and readers of the range column, the minimum range and the workbook
// export.
class RangeAndOccurrencesTest : public MainWindowTest {
protected:
    void countTwoDocuments()
    {
        // "small dog" twice in one document; "big red" and "red fox" in both.
        reader.texts.insert(
            QStringLiteral("/d/a.docx"), QStringLiteral("big red fox\rbig red fox\rsmall dog\rsmall dog\r"));
        reader.texts.insert(QStringLiteral("/d/b.docx"), QStringLiteral("the big red fox\r"));
        addDocuments({ QStringLiteral("/d/a.docx"), QStringLiteral("/d/b.docx") });
        lengthBox(2)->setChecked(true);
        count();
    }
    // The range command lives in the results header's menu.
    QAction* rangeAction() { return list(2)->horizontalHeader()->findChild<QAction*>("ShowRangeAction"); }
    // Its lowest value shows as "off".
    QSpinBox* minimumRange() { return window().findChild<QSpinBox*>("MinimumRange"); }
    // The first sheet of the workbook the Excel command writes, every row checked.
    test::SheetRows exportedSheet()
    {
        // Every row is ticked first, so the export writes them all.
        window().results().setCheckedRange(0, window().results().rowCount() - 1, true);
        QSignalSpy ended(&window().exports(), &ResultExports::exportEnded);
        button(2)->click();
        EXPECT_TRUE(ended.wait(10000));
        // No workbook opened means no rows.
        if (spreadsheets.opened.isEmpty())
            return {};
        const auto workbook = test::readWorkbook(spreadsheets.opened.takeLast());
        // Only the first sheet is compared; a workbook that cannot be read gives no rows.
        return workbook ? workbook->sheets.at(0) : test::SheetRows();
    }
    QString stored(const char* key) { return SettingsStore().read(QLatin1String(key)); }
};

TEST_F(RangeAndOccurrencesTest, RangeColumnAndMinimumRangeChangeNothingUntilAsked)
{
    open();
    countTwoDocuments();
    using test::number;
    using test::text;
    // By default: the three columns, the plain rows, a three-column workbook.
    ASSERT_NE(rangeAction(), nullptr);
    EXPECT_FALSE(rangeAction()->isChecked());
    EXPECT_EQ(minimumRange()->text(), "off");
    EXPECT_EQ(list(2)->model()->columnCount(), 3);
    EXPECT_EQ(resultRows(), QStringList({ " small dog|2|2", " big red|2|3", " red fox|2|3" }));
    // Rows keyed by their 1-based sheet row, cells by 0-based column; counts are written as
    // numbers and phrases as text.
    const test::SheetRows plain = {
        { 1, { { 0, text("Results") }, { 1, text(" Word Count") }, { 2, text("Frequency") } } },
        { 2, { { 0, text(" small dog") }, { 1, number(2) }, { 2, number(2) } } },
        { 3, { { 0, text(" big red") }, { 1, number(2) }, { 2, number(3) } } },
        { 4, { { 0, text(" red fox") }, { 1, number(2) }, { 2, number(3) } } },
    };
    EXPECT_EQ(exportedSheet(), plain);

    // The header menu shows the column, the workbook gets it too, and the choice is stored.
    rangeAction()->trigger();
    ASSERT_EQ(list(2)->model()->columnCount(), 4);
    EXPECT_EQ(list(2)->model()->headerData(3, Qt::Horizontal).toString(), "Range");
    EXPECT_GT(list(2)->columnWidth(3), 0);
    // "small dog" occurs only in a.docx (range 1); "big red" occurs in both documents (range 2).
    EXPECT_EQ(window().results().cellText(0, 3), "1");
    EXPECT_EQ(window().results().cellText(1, 3), "2");
    EXPECT_EQ(stored("ShowRange"), "1");
    test::SheetRows ranged = plain;
    ranged[1][3] = text("Range");
    ranged[2][3] = number(1);
    ranged[3][3] = number(2);
    ranged[4][3] = number(2);
    EXPECT_EQ(exportedSheet(), ranged);
    // Sorted by range, highest first, the workbook takes the shown rows with their ranges.
    shownRows().sort(3, Qt::DescendingOrder);
    // Sorted by range descending, "big red" and "red fox" keep their order and "small dog" comes
    // last.
    const test::SheetRows sortedByRange
        = { { 1, ranged.at(1) }, { 2, ranged.at(3) }, { 3, ranged.at(4) }, { 4, ranged.at(2) } };
    EXPECT_EQ(exportedSheet(), sortedByRange);
    // A column of -1 drops the sort and gives back the model's order.
    shownRows().sort(-1);
    // A removed row takes its range with it.
    window().results().removeRows(0, 1);
    // Row 0 is now "big red", with its own range of 2.
    EXPECT_EQ(window().results().cellText(0, 3), "2");

    // A minimum range of 2 leaves out the phrase of one document from the next count, and is stored.
    minimumRange()->setValue(2);
    EXPECT_EQ(stored("MinimumRange"), "2");
    // The next run drops "small dog", found in one document only.
    count();
    EXPECT_EQ(resultRows(), QStringList({ " big red|2|3", " red fox|2|3" }));

    // Both come back with the next start.
    open();
    // Both the range column and the minimum range come back at the next start.
    EXPECT_TRUE(rangeAction()->isChecked());
    EXPECT_EQ(list(2)->model()->columnCount(), 4);
    EXPECT_EQ(minimumRange()->value(), 2);
}

// The occurrences window sorts by the words beside the phrase (nearest first, ties in document order),
// copies the selected lines with every column, and saves every line as shown under a header.
TEST_F(RangeAndOccurrencesTest, OccurrencesSortCopyAndSave)
{
    open();
    // "the end" four times: between x and y, b and a, c and z, and once alone on its line.
    reader.texts.insert(QStringLiteral("/d/a.docx"), QStringLiteral("x the end y\rb the end a\r"));
    reader.texts.insert(QStringLiteral("/d/b.docx"), QStringLiteral("c the end z\rthe end\r"));
    addDocuments({ QStringLiteral("/d/a.docx"), QStringLiteral("/d/b.docx") });
    lengthBox(2)->setChecked(true);
    count();
    ASSERT_EQ(resultRows(), QStringList({ " the end|2|4" }));
    select(list(2), 0);
    list(2)->findChild<QAction*>("ShowOccurrencesAction")->trigger();
    auto* dialog = window().findChild<OccurrencesDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTableView* lines = dialog->list();
    // The word before and the word after each line, joined by '|'.
    const auto shownLines = [lines] {
        QStringList shown;
        for (int r = 0; r < lines->model()->rowCount(); ++r)
            shown.append(lines->model()->index(r, 1).data().toString() + u'|'
                + lines->model()->index(r, 3).data().toString());
        return shown;
    };
    const auto clickHeader = [lines](int column) {
        QHeaderView* header = lines->horizontalHeader();
        // Clicks the middle of the section, which sorts by that column.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    const QStringList documentOrder = { "x|y", "b|a", "c|z", "|" };
    EXPECT_EQ(shownLines(), documentOrder);
    const struct {
        int column;
        QStringList lines;
    } clicks[] = {
        { 1, { "|", "b|a", "c|z", "x|y" } }, // by the word before
        { 1, { "x|y", "c|z", "b|a", "|" } }, // again: reversed
        { 3, { "|", "b|a", "x|y", "c|z" } }, // by the word after
        { 0, documentOrder },
    };
    for (const auto& click : clicks) {
        clickHeader(click.column);
        EXPECT_EQ(shownLines(), click.lines);
    }
    // The phrase cell's tool tip holds the phrase.
    EXPECT_EQ(lines->model()->index(0, 2).data(Qt::ToolTipRole).toString(), "the end");

    // Ctrl+A, Ctrl+C: every column, the full path, tab-separated, in the order shown.
    clickHeader(3);
    QTest::keyClick(lines, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(lines, Qt::Key_C, Qt::ControlModifier);
    // Empty words before or after give empty fields between the tabs.
    const QString copiedLines = "/d/b.docx\t\tthe end\t\n/d/a.docx\tb\tthe end\ta\n/d/a.docx\tx\tthe end\ty\n"
                                "/d/b.docx\tc\tthe end\tz\n";
    EXPECT_EQ(QApplication::clipboard()->text(), copiedLines);
    lines->selectionModel()->select(
        lines->model()->index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(lines, Qt::Key_C, Qt::ControlModifier);
    // Row 2 of the shown order is the x and y line.
    EXPECT_EQ(QApplication::clipboard()->text(), "/d/a.docx\tx\tthe end\ty\n");

    // Save: every line as shown, under the header; an existing file only when the user says so.
    QTemporaryDir folder;
    const QString target = folder.filePath("occurrences.tsv");
    auto* save = dialog->findChild<QPushButton*>("SaveOccurrencesButton");
    ASSERT_NE(save, nullptr);
    // The save dialog's answer, taken once per save.
    chooser.saveNames = { target };
    save->click();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file has the header line first, then the same lines as the copy.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), "document\tleft\tphrase\tright\n" + copiedLines);
    EXPECT_EQ(chooser.filter, "Tab-separated Files (*.tsv);;Text Files (*.txt);;All Files (*)");
    saved.close();
    // The file exists now, so the save asks, and the answer is No.
    prompter.answers = { false };
    chooser.saveNames = { target };
    // Document order is shown now, so a written file would differ from the one before.
    clickHeader(0);
    save->click();
    EXPECT_EQ(prompter.shown.back(),
        (ShownBox {
            title, "Are you sure you wish to overwrite " + target + " ?", Prompter::Icon::None, true }));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // No left the file as it was, still in the order of the first save.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), "document\tleft\tphrase\tright\n" + copiedLines);
    dialog->close();
}

// The minimum frequency starts at 2 with nothing stored; a change is stored, used by the next count like
// lexomira-count's --min-frequency, and shown again at the next start.
TEST_F(RangeAndOccurrencesTest, MinimumFrequencyIsStoredWhenChangedAndUsedByTheNextCount)
{
    open();
    auto* box = window().findChild<QSpinBox*>("MinimumFrequency");
    ASSERT_NE(box, nullptr);
    // 2 with nothing stored.
    EXPECT_EQ(box->value(), 2);
    countTwoDocuments();
    EXPECT_EQ(resultRows(), QStringList({ " small dog|2|2", " big red|2|3", " red fox|2|3" }));
    // Counting alone stores nothing.
    EXPECT_EQ(SettingsStore().read("MinimumFrequency", "absent"), "absent");

    // 3 keeps the two phrases met three times; 4 keeps none; 1 keeps everything, so its rows are
    // checked only by count.
    for (const auto& [minimum, rows] : { std::pair { 3, QStringList({ " big red|2|3", " red fox|2|3" }) },
             std::pair { 4, QStringList() }, std::pair { 1, QStringList() } }) {
        SCOPED_TRACE(minimum);
        box->setValue(minimum);
        EXPECT_EQ(stored("MinimumFrequency"), QString::number(minimum));
        count();
        CountOptions options;
        options.lengths = { 2 };
        options.minimumFrequency = std::uint32_t(minimum);
        // A separate reader given the same texts, so the core count matches the window's run.
        test::FakeReader core;
        core.texts = reader.texts;
        const PhraseTable expected = countPhrases({ "/d/a.docx", "/d/b.docx" }, options, core).table;
        EXPECT_EQ(window().results().rowCount(), int(expected.size()));
        // An empty list means the rows are checked only by their number.
        if (!rows.isEmpty()) {
            EXPECT_EQ(resultRows(), rows);
        }
    }
    // With 1, phrases met once are listed too, so more than three rows.
    EXPECT_GT(window().results().rowCount(), 3); // met once too

    open();
    // The last value set, 1, comes back at the next start.
    EXPECT_EQ(window().findChild<QSpinBox*>("MinimumFrequency")->value(), 1);
}

TEST_F(RangeAndOccurrencesTest, ShowOccurrencesListsEachOccurrenceInContext)
{
    open();
    countTwoDocuments();
    select(list(2), 2); // "red fox"
    list(2)->setFocus();
    // Return on a result row opens its occurrences.
    QTest::keyClick(list(2), Qt::Key_Return);
    auto* dialog = window().findChild<OccurrencesDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    const QAbstractItemModel& lines = *dialog->list()->model();
    QStringList shown;
    for (int r = 0; r < lines.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < lines.columnCount(); ++c)
            cells.append(lines.index(r, c).data().toString());
        shown.append(cells.join(u'|'));
    }
    // File name, the words before, the phrase and the words after; in b.docx "the big" comes
    // before and nothing after.
    EXPECT_EQ(
        shown, QStringList({ "a.docx|big|red fox|", "a.docx|big|red fox|", "b.docx|the big|red fox|" }));
    // The file column's tool tip gives the full path.
    EXPECT_EQ(lines.index(2, 0).data(Qt::ToolTipRole).toString(), "/d/b.docx");
    EXPECT_EQ(dialog->findChild<QLabel*>("OccurrenceCount")->text(),
        QStringLiteral("3 occurrences of \u201cred fox\u201d in 2 documents"));
    dialog->close();
    // The dialog is deleted after closing once deferred deletes run, so no dialog is left under
    // the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window().findChild<OccurrencesDialog*>(), nullptr);

    // The context menu's command does the same for the current row.
    select(list(2), 0);
    auto* action = list(2)->findChild<QAction*>("ShowOccurrencesAction");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), "Show occurrences");
    action->trigger();
    dialog = window().findChild<OccurrencesDialog*>();
    ASSERT_NE(dialog, nullptr);
    // "small dog" occurs twice, both in a.docx.
    EXPECT_EQ(dialog->list()->model()->rowCount(), 2);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Occurrences of \u201csmall dog\u201d"));
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // With a filter on, the phrase looked up is the one on the shown row.
    shownRows().setFilterText(QStringLiteral("fox"));
    select(list(2), 0);
    action->trigger();
    dialog = window().findChild<OccurrencesDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Occurrences of \u201cred fox\u201d"));
}

} // namespace
} // namespace lexomira
