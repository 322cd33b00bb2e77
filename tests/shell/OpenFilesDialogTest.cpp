// The add-files dialog: names typed into its name field are taken as typed, whatever the filter shows.
#include "ShellFakes.h"

#include "../support/TestFiles.h"
#include "filelist/AddFiles.h"
#include "filelist/FolderScan.h"
#include "shell/OpenFilesDialog.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace lexomira {
namespace {

TEST(OpenFilesDialog, TypedNamesAreTakenAsTyped)
{
    test::ensureApplication();
    QTemporaryDir dir;
    // The fourth name holds a blank, so the unquoted case can show that a single name with a space
    // is kept whole and not split in two.
    for (const char* name : { "a.docx", "b.rtf", "c.odt", "d e.doc" })
        ASSERT_TRUE(test::writeFile(dir.filePath(name), "x"));
    // Expected paths are the folder path plus a slash plus the name, so typed relative names must
    // resolve against the directory the dialog is set to.
    const QString d = dir.path() + u'/';
    const struct {
        const char* name;
        QString typed;
        QStringList chosen;
    } cases[] = {
        { "names the Word filter hides", R"("a.docx" "b.rtf" "c.odt")",
            { d + "a.docx", d + "b.rtf", d + "c.odt" } },
        { "one name without quotes, with a blank", "d e.doc", { d + "d e.doc" } },
        { "a full path", '"' + d + "c.odt\" \"b.rtf\"", { d + "c.odt", d + "b.rtf" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFilesDialog dialog(nullptr, "Add", addFilesFilter());
        // The field is looked up by the object name "fileNameEdit", which exists only in Qt's own
        // widget dialog, so the native dialog is switched off first.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDirectory(dir.path());
        auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(field, nullptr);
        // Text goes straight into the field, past the filter, which is why the .rtf and .odt names
        // that the first filter hides still come back.
        field->setText(c.typed);
        // accept() runs synchronously here, so result() and chosenFiles() can be read right after
        // it.
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // In the third case the first name is absolute and the second relative; both land in the
        // same folder and keep the order they were typed in.
        EXPECT_EQ(dialog.chosenFiles(), c.chosen);
    }

    // A typed name that does not exist keeps the dialog open with a warning.
    OpenFilesDialog dialog(nullptr, "Add", addFilesFilter());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(dir.path());
    dialog.findChild<QLineEdit*>("fileNameEdit")->setText(R"("a.docx" "missing.rtf")");
    QString warning;
    // The warning box is modal and would block accept(); a zero-delay timer runs inside its event
    // loop, records the text and closes the box. If no message box is active when it fires, the
    // warning stays empty and the startsWith check fails.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warning = box->text();
            box->accept();
        }
    });
    dialog.accept();
    // One missing name rejects the whole set, even though a.docx exists.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(warning.startsWith("missing.rtf\nFile not found.")) << warning.toStdString();
}

TEST(OpenFilesDialog, FiltersPutWordFirstAndNameWhatTheReadersKnow)
{
    const QStringList filters = addFilesFilter().split(";;");
    ASSERT_EQ(filters.size(), 3);
    EXPECT_EQ(filters[0], "Word Files (*.doc*)");
    EXPECT_EQ(filters[2], "All Files (*)");
    // Every pattern of "All Documents" is a name the folder listing of lexomira-count takes.
    const QRegularExpression patterns(R"(^All Documents \((.*)\)$)");
    const auto match = patterns.match(filters[1]);
    ASSERT_TRUE(match.hasMatch());
    // Each blank-separated pattern becomes a concrete name by replacing every '*' with "x", e.g.
    // "*.odt" becomes "x.odt", which isReadableDocumentName must accept.
    for (const QString& pattern : match.captured(1).split(u' ')) {
        const QString name = QString(pattern).replace(u'*', QStringLiteral("x"));
        EXPECT_TRUE(isReadableDocumentName(name)) << pattern.toStdString();
    }
    // A leading "~" in a quoted name expands to the home folder instead of being joined to the
    // base "/d".
    EXPECT_EQ(OpenFilesDialog::typedPaths("\"~/a.doc\"", "/d"), QStringList({ QDir::homePath() + "/a.doc" }));
    // Quoted names that are empty or only a blank yield no paths at all.
    EXPECT_TRUE(OpenFilesDialog::typedPaths("\"\" \" \"", "/d").isEmpty());
}

} // namespace
} // namespace lexomira
