// The window's small rules: the short title, the path test, stored numbers, and the failure report with
// its carry-on rule.
#include "ShellFakes.h"

#include "shell/MessageBoxPrompter.h"
#include "shell/WindowRules.h"
#include "shell/commands/ErrorReport.h"
#include "shell/commands/SettingsStore.h"
#include "shell/commands/ShellRules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace lexomira {
namespace {

TEST(ShortTitle, CutsWordsUntilFortyCharactersOrFewer)
{
    // The fourth word has seven letters so that three ten-letter words, three spaces and it come
    // to exactly 40. Traced through the cases: 40 characters still loses its last word, leaving
    // 32, and forty plus " more words here" drops "here", "words" and "more" (66, 56, 51, 45)
    // until it is back at 40.
    const QString forty = QStringLiteral("Abcdefghij Abcdefghij Abcdefghij Abcdefg"); // 40 characters
    ASSERT_EQ(forty.size(), 40);
    const struct {
        QString title;
        QString shortTitle;
    } cases[] = {
        { "Lexomira", "Lexomira" }, // nothing to cut
        { "Phrase Count Tool", "Phrase Count" }, // at least one word goes
        { forty, "Abcdefghij Abcdefghij Abcdefghij" },
        { forty + "x", "Abcdefghij Abcdefghij Abcdefghij" },
        { forty + " more words here", forty },
        { "A very long product title that is much longer than forty characters",
            "A very long product title that is much" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortTitleOf(c.title), c.shortTitle) << c.title.toStdString();
}

// An empty path is false, and so is a path that goes on through a file as if it were a folder.
TEST(pathExists, TrueForExistingFilesAndFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("a.doc"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(pathExists(dir.path()));
    EXPECT_TRUE(pathExists(dir.filePath("a.doc")));
    EXPECT_FALSE(pathExists(dir.filePath("b.doc")));
    EXPECT_FALSE(pathExists(QString()));
    EXPECT_FALSE(pathExists(dir.filePath("a.doc/x")));
}

TEST(PointerImage, CursorFilesGiveTheirHotSpotAndOtherFilesNothing)
{
    test::ensureApplication();
    QTemporaryDir dir;
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(image.save(dir.filePath("hand.ico"), "ico"));
    QFile icon(dir.filePath("hand.ico"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    QByteArray cursor = icon.readAll();
    // In the ICO/CUR header the 16-bit type at offset 2 turns the icon into a cursor. In the first
    // directory entry, the little-endian words at offsets 10 and 12 then hold the hot spot's x and
    // y.
    cursor[2] = 2; // a cursor file, hot spot (5, 7)
    cursor[10] = 5;
    cursor[11] = 0;
    cursor[12] = 7;
    cursor[13] = 0;
    QFile cur(dir.filePath("HAND-M.CUR"));
    ASSERT_TRUE(cur.open(QIODevice::WriteOnly));
    cur.write(cursor);
    cur.close();
    // It has a ".cur" name but no image inside, so the contents and not the name decide. The
    // upper-case "HAND-M.CUR" shows that the letter case of the name does not matter.
    QFile text(dir.filePath("text.cur"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image at all, but long enough");
    text.close();

    const std::optional<QCursor> hand = loadCursorFile(dir.filePath("HAND-M.CUR"));
    ASSERT_TRUE(hand.has_value());
    EXPECT_EQ(hand->hotSpot(), QPoint(5, 7));
    EXPECT_EQ(hand->pixmap().size(), QSize(32, 32));
    EXPECT_TRUE(loadCursorFile(dir.filePath("hand.ico")).has_value());
    EXPECT_FALSE(loadCursorFile(dir.filePath("text.cur")).has_value());
    EXPECT_FALSE(loadCursorFile(dir.filePath("missing.cur")).has_value());
}

// Leading spaces are skipped and a sign is taken. Reading stops at the first character that is not
// a digit, so "1.9" gives 1 and "yes" or an empty text give 0.
TEST(SettingsStore, StoredTextReadsAsItsLeadingNumber)
{
    const struct {
        const char* text;
        qint64 value;
    } cases[] = { { "1", 1 }, { "0", 0 }, { "", 0 }, { "yes", 0 }, { " 1", 1 }, { "12abc", 12 }, { "-3", -3 },
        { "+7", 7 }, { "1.9", 1 } };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsStore::numericValue(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(SettingsStore, KeepsTextsExactlyAndReadsAbsentKeysAsTheDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Varnholt.ini");
    {
        SettingsStore store(path);
        EXPECT_EQ(store.read("Text1", "none"), "none");
        // Spaces at both ends, commas, a semicolon and '=' must all come back unchanged.
        store.write("Text1", " 2, 5;6 =x ");
        store.write("Phrases4", "1");
    }
    SettingsStore again(path);
    EXPECT_EQ(again.read("Text1"), " 2, 5;6 =x ");
    EXPECT_EQ(again.read("Phrases4"), "1");
    EXPECT_EQ(again.read("Phrases5", ""), "");
}

// step gives false when its body throws and true otherwise. A failure does not stop later steps.
// The same failing step run twice is reported twice, and the bad_alloc appears as "Out of memory".
TEST(ErrorReport, ReportsEachFailingStepAndCarriesOn)
{
    test::FakePrompter prompter;
    ReportingProcedure procedure(prompter, formLocation("PushButton7_Click"));
    std::vector<int> ran;
    EXPECT_FALSE(procedure.step(112, [&] { throw std::runtime_error("Subscript out of range"); }));
    EXPECT_TRUE(procedure.step(114, [&] { ran.push_back(114); }));
    for (int pass = 0; pass < 2; ++pass)
        procedure.step(164, [&] { throw std::bad_alloc(); });
    EXPECT_EQ(ran, std::vector<int>({ 114 }));

    // The message and the location are separated by "\r\n", while two bare "\r" come before the
    // closing line.
    const QString tail
        = QStringLiteral("\r\rPlease email screenshot of this message to support@lexomira.example");
    const std::vector<test::ShownBox> expected = {
        { "Application Error",
            "Subscript out of range\r\nin Lexomira2021/08/31.Form1.PushButton7_Click at line 112" + tail,
            Prompter::Icon::Warning, false },
        { "Application Error",
            "Out of memory\r\nin Lexomira2021/08/31.Form1.PushButton7_Click at line 164" + tail,
            Prompter::Icon::Warning, false },
        { "Application Error",
            "Out of memory\r\nin Lexomira2021/08/31.Form1.PushButton7_Click at line 164" + tail,
            Prompter::Icon::Warning, false },
    };
    EXPECT_EQ(prompter.shown, expected);
}

// Each location runs project, module, then procedure, and ends in a space. The project part
// differs between the AddFolder module and the other two.
TEST(ErrorReport, LocationsNameProjectModuleAndProcedure)
{
    EXPECT_EQ(formLocation("Form_Load"), "in Lexomira2021/08/31.Form1.Form_Load ");
    EXPECT_EQ(
        errorLocation("Word1", "ReturnDocumentString"), "in Lexomira2021/08/31.Word1.ReturnDocumentString ");
    EXPECT_EQ(errorLocation("AddFolder", "GetSubDirectories2016"),
        "in DornickTitle2021/08/31.AddFolder.GetSubDirectories2016 ");
}

TEST(MessageBoxes, ShowEachLineBreakOnce)
{
    // Each "\r\n" pair and each lone "\r" becomes one "\n".
    EXPECT_EQ(MessageBoxPrompter::displayText("a\r\nb\r\rc"), "a\nb\n\nc");
}

TEST(MessageBoxes, AShortTextStillGivesAWideBox)
{
    test::ensureApplication();
    MessageBoxPrompter prompter;
    std::vector<int> widths;
    // showMessage and askYesNo block in a modal loop, so the close is queued beforehand. The
    // zero-delay timer then fires inside that loop, records the box's width and clicks the chosen
    // button. Clicking No makes askYesNo return false.
    const auto closeWhenShown = [&](QMessageBox::StandardButton answer) {
        QTimer::singleShot(0, [&widths, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            widths.push_back(box->width());
            box->button(answer)->click();
        });
    };
    closeWhenShown(QMessageBox::Ok);
    prompter.showMessage("Lexomira", "Done.");
    closeWhenShown(QMessageBox::No);
    EXPECT_FALSE(prompter.askYesNo("Lexomira", "Go?"));
    ASSERT_EQ(widths.size(), 2U);
    for (const int width : widths)
        EXPECT_GE(width, MessageBoxPrompter::minimumWidth);
}

} // namespace
} // namespace lexomira
