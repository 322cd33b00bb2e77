// The counting run's progress and Stop, and the results list's sorting and filtering, through the real
// window offscreen: what shows, what the exports then take, and that nothing changes until asked for.
#include "WindowTest.h"

#include "../support/CountedTable.h"
#include "../support/WorkbookReader.h"
#include "filelist/DocumentListModel.h"
#include "results/Renderings.h"
#include "results/ResultsModel.h"
#include "results/ShownResultsModel.h"
#include "results/Workbook.h"
#include "shell/MainWindow.h"
#include "shell/OccurrencesDialog.h"
#include "shell/StatusPanel.h"
#include "shell/commands/ResultExports.h"
#include "shell/commands/SettingsStore.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace lexomira {
namespace {

using Pointer = MainWindow::Pointer;

// Two-word phrases, least frequent first: "b a" 2, "c a" 2, "a b" 3, "a c" 3, "a a" 4 ... as the core
// orders them; the test compares with the core rather than trusting this note.
const QString text = QStringLiteral("a b a b a b a c a c a c a a a a a a x y x y\r");

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

class ShownRowsTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure())
            return;
        startWindow(windowServices());
        window().show();
        reader.texts.insert(QStringLiteral("/d/a.docx"), text);
        lengthBox(0)->setChecked(true); // two words
    }

    QPushButton* button(const QString& name) { return window().findChild<QPushButton*>(name); }
    QTableView* list() { return window().findChild<QTableView*>(QStringLiteral("ListView2")); }
    QHeaderView* header() { return list()->horizontalHeader(); }
    QLineEdit* filterField() { return window().findChild<QLineEdit*>(QStringLiteral("FilterField")); }
    QCheckBox* lengthBox(int index)
    {
        for (QCheckBox* box : window().findChildren<QCheckBox*>(QStringLiteral("Check1"))) {
            if (box->property("index").toInt() == index)
                return box;
        }
        return nullptr;
    }
    QString statusLine() { return window().findChild<QLabel*>(QStringLiteral("StatusLine"))->text(); }

    void count()
    {
        window().documents().add({ QStringLiteral("/d/a.docx") });
        QSignalSpy ended(&window(), &MainWindow::countingEnded);
        button(QStringLiteral("PushButton7"))->click();
        ASSERT_TRUE(ended.wait(30000));
    }

    // The rows as the list shows them: phrase (exact text) | word count | frequency.
    QStringList shownRows()
    {
        QStringList rows;
        const QAbstractItemModel& model = *list()->model();
        for (int r = 0; r < model.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model.columnCount(); ++c)
                cells.append(model.index(r, c).data(Qt::EditRole).toString());
            rows.append(cells.join(u'|'));
        }
        return rows;
    }
    QStringList rowsOf(const PhraseTable& table)
    {
        ResultsModel model;
        model.setTable(table);
        QStringList rows;
        for (int r = 0; r < model.rowCount(); ++r)
            rows.append(model.cellText(r, 0) + u'|' + model.cellText(r, 1) + u'|' + model.cellText(r, 2));
        return rows;
    }

    void clickHeader(int column)
    {
        const int x = header()->sectionViewportPosition(column) + header()->sectionSize(column) / 2;
        QTest::mouseClick(header()->viewport(), Qt::LeftButton, {}, QPoint(x, header()->height() / 2));
    }
    void originalOrder()
    {
        for (QAction* action : window().findChild<QMenu*>(QStringLiteral("HeaderMenu"))->actions()) {
            if (action->text() == QStringLiteral("Original order"))
                action->trigger();
        }
    }

    // The three exports: text file, workbook (read back) and clipboard, with every shown row checked for
    // the last two.
    struct Exports {
        QByteArray textFile;
        test::SheetRows sheet;
        QString clipboard;
    };
    Exports exportAll(const QString& name)
    {
        Exports taken;
        const auto clickAndWait = [this](const char* number) {
            QSignalSpy ended(&window().exports(), &ResultExports::exportEnded);
            button(QLatin1String(number))->click();
            if (ended.isEmpty()) {
                EXPECT_TRUE(ended.wait(30000));
            }
        };
        chooser.saveNames = { path(name) };
        clickAndWait("PushButton6");
        taken.textFile = fileBytes(path(name));
        for (QAction* action : list()->actions()) {
            if (action->text() == QStringLiteral("Check All Rows"))
                action->trigger();
        }
        spreadsheets.opened.clear();
        clickAndWait("PushButton2");
        if (spreadsheets.opened.size() == 1) {
            if (const auto workbook = test::readWorkbook(spreadsheets.opened[0]))
                taken.sheet = workbook->sheets.at(0);
        }
        clickAndWait("PushButton8");
        taken.clipboard = clipboard.text.value_or(QStringLiteral("(none)"));
        return taken;
    }
    // What the exports write for a table with every row checked.
    Exports expectedExports(const PhraseTable& table)
    {
        Exports expected;
        writePhraseLines(table,
            [&](std::string_view piece) { expected.textFile.append(piece.data(), qsizetype(piece.size())); });
        const std::vector<bool> all(table.size(), true);
        const QString workbookPath = path(QStringLiteral("expected.xlsx"));
        EXPECT_FALSE(writeWorkbook(table, all, workbookPath).failure);
        if (const auto workbook = test::readWorkbook(workbookPath))
            expected.sheet = workbook->sheets.at(0);
        expected.clipboard = renderCheckedRows(table, all).value_or(QString());
        return expected;
    }
    void expectExports(const Exports& taken, const Exports& expected)
    {
        EXPECT_EQ(taken.textFile, expected.textFile);
        EXPECT_EQ(taken.sheet, expected.sheet);
        EXPECT_EQ(taken.clipboard, expected.clipboard);
    }
};

// Stop and Escape end a run after the documents being read: no further document is read, the list
// stays empty, and the busy rules hold until the run has really ended. A later run counts as usual.
TEST_F(ShownRowsTest, StopAndEscapeCancelARunMidWay)
{
    for (const bool escape : { false, true }) {
        SCOPED_TRACE(escape ? "Escape" : "Stop");
        // More documents than worker threads: each worker holds in its first document.
        const int workers = int(std::max(1U, std::thread::hardware_concurrency()));
        QStringList paths;
        for (int i = 0; i < workers + 8; ++i)
            paths.append(QStringLiteral("/d/%1.docx").arg(i));
        for (const QString& p : paths)
            reader.texts.insert(p, text);
        window().documents().clear();
        window().documents().add(paths);
        window().results().setTable(test::countedTable(text));
        const qsizetype readBefore = reader.pathsRead().size(); // by the earlier rounds
        reader.hold();
        QSignalSpy ended(&window(), &MainWindow::countingEnded);
        button(QStringLiteral("PushButton7"))->click();
        reader.waitForReads(readBefore + 1);
        EXPECT_EQ(window().results().rowCount(), 0);
        EXPECT_TRUE(
            statusLine().startsWith(QStringLiteral("Reading documents: 0 of %1 read, 0:0").arg(paths.size())))
            << statusLine().toStdString();
        ASSERT_TRUE(button(QStringLiteral("StopButton"))->isEnabled());

        if (escape) {
            QTest::keyClick(list(), Qt::Key_Escape);
        } else {
            button(QStringLiteral("StopButton"))->setFocus();
            button(QStringLiteral("StopButton"))->click();
            // Stop goes off; the focus goes back to the command that starts a count, not on to the filter.
            EXPECT_EQ(window().focusWidget(), button(QStringLiteral("PushButton7")));
        }
        EXPECT_TRUE(statusLine().startsWith(QStringLiteral("Stopping: 0 of "))) << statusLine().toStdString();
        EXPECT_FALSE(button(QStringLiteral("StopButton"))->isEnabled());
        // Still busy: the readers have not finished their documents yet.
        QApplication::processEvents();
        EXPECT_TRUE(window().isBusy());
        EXPECT_EQ(window().pointer(), Pointer::Busy);

        reader.release();
        ASSERT_TRUE(ended.wait(20000));
        EXPECT_LE(reader.pathsRead().size() - readBefore, workers);
        EXPECT_EQ(window().results().rowCount(), 0);
        EXPECT_EQ(list()->model()->rowCount(), 0);
        EXPECT_TRUE(prompter.shown.empty()); // no "Done."
        EXPECT_FALSE(window().isBusy());
        EXPECT_EQ(window().pointer(), Pointer::Default);
        EXPECT_TRUE(statusLine().startsWith(QStringLiteral("Stopped: ")));
        EXPECT_FALSE(button(QStringLiteral("StopButton"))->isEnabled());
    }

    // Escape with no run does nothing; the next run reads every document and fills the list.
    QTest::keyClick(list(), Qt::Key_Escape);
    window().documents().clear();
    count();
    EXPECT_EQ(prompter.texts(), QStringList({ QStringLiteral("Done.") }));
    EXPECT_EQ(shownRows(), rowsOf(test::countedTable(text)));
    EXPECT_TRUE(statusLine().startsWith(
        QStringLiteral("Done: %1 phrases from 1 document in 0:0").arg(test::countedTable(text).size())))
        << statusLine().toStdString();
}

// With nothing switched on the list shows the core's rows in the core's order and every export writes
// what it wrote before; after sorting and filtering, "Original order" and an empty filter give exactly
// that again.
TEST_F(ShownRowsTest, WithNothingSwitchedOnRowsAndExportsAreAsBefore)
{
    count();
    const PhraseTable core = test::countedTable(text);
    EXPECT_EQ(shownRows(), rowsOf(core));
    EXPECT_FALSE(header()->isSortIndicatorShown());
    EXPECT_EQ(filterField()->text(), QString());
    EXPECT_EQ(filterField()->placeholderText(), QStringLiteral("Filter phrases"));
    const Exports expected = expectedExports(core);
    expectExports(exportAll(QStringLiteral("before.txt")), expected);

    clickHeader(2);
    QTest::keyClicks(filterField(), QStringLiteral("a"));
    ASSERT_NE(shownRows(), rowsOf(core));
    originalOrder();
    filterField()->clear();
    EXPECT_FALSE(header()->isSortIndicatorShown());
    EXPECT_EQ(shownRows(), rowsOf(core));
    expectExports(exportAll(QStringLiteral("after.txt")), expected);
}

// A header click sorts by its column (numbers as numbers, ties in the list's order), a second click
// reverses; the filter keeps the rows holding the typed text, ignoring case. The exports then take the
// rows as shown, and a removed row leaves the others where they are.
TEST_F(ShownRowsTest, SortAndFilterShowRowsThatTheExportsTake)
{
    reader.texts.insert(QStringLiteral("/d/a.docx"), QStringLiteral("a b a b a b\rc d c d\r"));
    lengthBox(1)->setChecked(true); // three words too
    count();
    // The core's order: frequency, then phrase.
    const QStringList core = { " a b a|3|2", " b a|2|2", " b a b|3|2", " c d|2|2", " a b|2|3" };
    ASSERT_EQ(shownRows(), core);

    const struct {
        int column;
        QStringList rows;
    } clicks[] = {
        { 2, core }, // already in frequency order
        { 2, { " a b|2|3", " a b a|3|2", " b a|2|2", " b a b|3|2", " c d|2|2" } },
        { 1, { " b a|2|2", " c d|2|2", " a b|2|3", " a b a|3|2", " b a b|3|2" } },
        { 1, { " a b a|3|2", " b a b|3|2", " b a|2|2", " c d|2|2", " a b|2|3" } },
        { 0, { " a b|2|3", " a b a|3|2", " b a|2|2", " b a b|3|2", " c d|2|2" } },
        { 0, { " c d|2|2", " b a b|3|2", " b a|2|2", " a b a|3|2", " a b|2|3" } },
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.column);
        clickHeader(click.column);
        EXPECT_EQ(shownRows(), click.rows);
        EXPECT_TRUE(header()->isSortIndicatorShown());
        EXPECT_EQ(header()->sortIndicatorSection(), click.column);
    }

    // Typed in capitals, narrowed key by key; the sort stays.
    QTest::keyClicks(filterField(), QStringLiteral("B"));
    EXPECT_EQ(shownRows(), QStringList({ " b a b|3|2", " b a|2|2", " a b a|3|2", " a b|2|3" }));
    // The status line says how many rows the filter shows, its tip the whole line.
    EXPECT_TRUE(statusLine().contains(
        QRegularExpression(QStringLiteral("^Done: 5 phrases from 1 document in \\d+:\\d\\d; 4 of 5 shown$"))))
        << statusLine().toStdString();
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("StatusLine"))->toolTip(), statusLine());
    QTest::keyClicks(filterField(), QStringLiteral(" A"));
    const QStringList shown = { " b a b|3|2", " b a|2|2", " a b a|3|2" };
    EXPECT_EQ(shownRows(), shown);

    const Exports taken = exportAll(QStringLiteral("shown.txt"));
    EXPECT_EQ(taken.textFile, QByteArray(" b a b\r\n b a\r\n a b a\r\n"));
    expectExports(taken,
        expectedExports(
            test::countedTable(QStringLiteral("a b a b a b\rc d c d\r"), { 2, 3 }).selectRows({ 2, 1, 0 })));
    // "Check All Rows" ticked the shown rows only.
    EXPECT_EQ(window().results().checkedFlags(), std::vector<bool>({ true, true, true, false, false }));

    // A double-click removes the shown row it is on; the rest stay in place, also in the list's order.
    list()->setCurrentIndex(list()->model()->index(1, 0));
    QTest::mouseDClick(
        list()->viewport(), Qt::LeftButton, {}, list()->visualRect(list()->currentIndex()).center());
    EXPECT_EQ(shownRows(), QStringList({ " b a b|3|2", " a b a|3|2" }));
    filterField()->clear();
    EXPECT_EQ(shownRows(), QStringList({ " c d|2|2", " b a b|3|2", " a b a|3|2", " a b|2|3" }));
    originalOrder();
    EXPECT_EQ(shownRows(), QStringList({ " a b a|3|2", " b a b|3|2", " c d|2|2", " a b|2|3" }));
    EXPECT_EQ(window().results().checkedFlags(), std::vector<bool>({ true, true, false, false }));
}

// "Longest only" hides at once each row that a longer row holds and is met as often, leaving the rest in
// their order; the exports take the rows as shown; the box is stored only once the user ticks it.
TEST_F(ShownRowsTest, LongestOnlyHidesHeldRowsAtOnceAndTheExportsTakeTheRest)
{
    reader.texts.insert(QStringLiteral("/d/a.docx"), QStringLiteral("a b a b a b\rc d c d\r"));
    lengthBox(1)->setChecked(true); // three words too
    count();
    const QStringList core = { " a b a|3|2", " b a|2|2", " b a b|3|2", " c d|2|2", " a b|2|3" };
    ASSERT_EQ(shownRows(), core);
    auto* longest = window().findChild<QCheckBox*>(QStringLiteral("LongestOnly"));
    ASSERT_NE(longest, nullptr);
    EXPECT_EQ(settings().read(QStringLiteral("LongestOnly")), QString());

    QTest::mouseClick(longest, Qt::LeftButton, {}, QPoint(4, longest->height() / 2));
    EXPECT_TRUE(longest->isChecked());
    EXPECT_EQ(settings().read(QStringLiteral("LongestOnly")), QStringLiteral("1"));
    // "b a" lies inside "a b a", met as often; "a b" is met more often than any longer row.
    EXPECT_EQ(shownRows(), QStringList({ " a b a|3|2", " b a b|3|2", " c d|2|2", " a b|2|3" }));
    const PhraseTable counted = test::countedTable(QStringLiteral("a b a b a b\rc d c d\r"), { 2, 3 });
    expectExports(
        exportAll(QStringLiteral("longest.txt")), expectedExports(counted.selectRows({ 0, 2, 3, 4 })));
    // With a filter and a sort it still applies.
    QTest::keyClicks(filterField(), QStringLiteral("b a"));
    EXPECT_EQ(shownRows(), QStringList({ " a b a|3|2", " b a b|3|2" }));
    filterField()->clear();

    longest->click();
    EXPECT_EQ(settings().read(QStringLiteral("LongestOnly")), QStringLiteral("0"));
    EXPECT_EQ(shownRows(), core);
}

// "Shared Passages" lists the passages the documents share, as long as they can be, with at least
// "Min. words" words; "Trim punctuation" makes the next listing read "day." and "day," as one word.
// The list sorts, opens a passage's occurrences and exports like a count's.
TEST_F(ShownRowsTest, SharedPassagesAreListedSortedAndOpenedUnderTheWordRulesChosen)
{
    reader.texts.insert(
        QStringLiteral("/d/a.docx"), QStringLiteral("The tenancy ends on the last day. Rent is due\r"));
    reader.texts.insert(QStringLiteral("/d/b.docx"),
        QStringLiteral("x\rthe tenancy ends on the last day, rent is due monthly\r"));
    window().documents().add({ QStringLiteral("/d/a.docx"), QStringLiteral("/d/b.docx") });
    auto* minimumWords = window().findChild<QSpinBox*>(QStringLiteral("PassageMinimumWords"));
    auto* trim = window().findChild<QCheckBox*>(QStringLiteral("TrimPunctuation"));
    ASSERT_TRUE(minimumWords && trim);
    EXPECT_EQ(minimumWords->value(), 8);
    const auto listPassages = [this] {
        QSignalSpy ended(&window(), &MainWindow::countingEnded);
        button(QStringLiteral("SharedPassagesButton"))->click();
        ASSERT_TRUE(ended.wait(30000));
    };

    listPassages();
    EXPECT_EQ(shownRows(), QStringList());
    minimumWords->setValue(3);
    EXPECT_EQ(settings().read(QStringLiteral("PassageMinimumWords")), QStringLiteral("3"));
    listPassages();
    // "day." and "day," differ: two passages, the longest first.
    EXPECT_EQ(shownRows(), QStringList({ " the tenancy ends on the last|6|2", " rent is due|3|2" }));

    trim->click();
    EXPECT_EQ(settings().read(QStringLiteral("TrimPunctuation")), QStringLiteral("1"));
    listPassages();
    EXPECT_EQ(shownRows(), QStringList({ " the tenancy ends on the last day rent is due|10|2" }));
    EXPECT_TRUE(statusLine().startsWith(QStringLiteral("Done: 1 passage from 2 documents in ")))
        << statusLine().toStdString();
    EXPECT_EQ(window().results().table().range(0), 2U);

    list()->setCurrentIndex(list()->model()->index(0, 0));
    list()->findChild<QAction*>(QStringLiteral("ShowOccurrencesAction"))->trigger();
    auto* dialog = window().findChild<OccurrencesDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->list()->model()->rowCount(), 2);
    dialog->close();

    const Exports taken = exportAll(QStringLiteral("passages.txt"));
    EXPECT_EQ(taken.textFile, QByteArray(" the tenancy ends on the last day rent is due\r\n"));
    expectExports(taken, expectedExports(window().results().table()));
}

// A "Memory:" limit below what the words alone need is said in the status line, as lexomira-count says
// it, and the count still gives the rows of one count.
TEST_F(ShownRowsTest, AMemoryLimitBelowWhatTheWordsNeedIsSaidInTheStatusLine)
{
    count();
    const QStringList unlimited = shownRows();
    EXPECT_FALSE(statusLine().contains(QStringLiteral("memory limit")));
    settings().write(QStringLiteral("MemoryLimit"), QStringLiteral("1M"));
    window().documents().clear();
    count();
    EXPECT_EQ(shownRows(), unlimited);
    EXPECT_TRUE(statusLine().contains(QStringLiteral("The memory limit 1 MiB is less than the count holds")))
        << statusLine().toStdString();
}

} // namespace
} // namespace lexomira
