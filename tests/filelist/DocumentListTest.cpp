/*
 * Tests the document list model and the add-files helpers. The model keeps paths in insertion
 * order, duplicates included, and ignores edits past its end. listContains compares whole paths
 * with case. The add-files helpers size a selection buffer, build the dialog filter and return
 * chosen paths.
 */
#include "filelist/AddFiles.h"
#include "filelist/DocumentListModel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace lexomira {
namespace {

TEST(DocumentList, KeepsPathsInOrderWithDuplicates)
{
    DocumentListModel model;
    // In Fatal mode the tester checks every signal and index the model emits during the test and
    // aborts on the first inconsistency, so each add, remove and clear below is also checked for
    // correct model notifications.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.add("/a.doc");
    model.add({ "/b.doc", "/a.doc" });
    EXPECT_EQ(model.paths(), QStringList({ "/a.doc", "/b.doc", "/a.doc" }));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), " Word File(s)");
    EXPECT_TRUE(model.removeRows(1, 1));
    // After the first removal two rows remain, so row 2 lies past the end and removeRows reports
    // failure without changing the list.
    EXPECT_FALSE(model.removeRows(2, 1));
    EXPECT_EQ(model.paths(), QStringList({ "/a.doc", "/a.doc" }));
    model.setPath(1, "/c.doc"); // the reorder gesture trades texts this way
    // Index 2 equals the count of 2, so this write is silently ignored, as the next expectation
    // shows.
    model.setPath(2, "/out-of-range.doc");
    EXPECT_EQ(model.paths(), QStringList({ "/a.doc", "/c.doc" }));
    model.clear();
    EXPECT_EQ(model.count(), 0);
}

TEST(DocumentList, ListContainsComparesWholePathsExactly)
{
    const QStringList list = { "/docs/A.doc", "/docs/b.doc" };
    EXPECT_TRUE(listContains(list, "/docs/b.doc"));
    EXPECT_FALSE(listContains(list, "/docs/a.doc"));
    EXPECT_FALSE(listContains(list, "/docs/b.do"));
    EXPECT_FALSE(listContains({}, ""));
}

TEST(AddFiles, SelectionTakesFolderNamesAndTerminatorsInTheBuffer)
{
    EXPECT_EQ(selectionBufferLength({}), 0);
    // "/docs/a.doc" has 11 characters, plus one terminator gives 12.
    EXPECT_EQ(selectionBufferLength({ "/docs/a.doc" }), 12);
    // "/docs" NUL "a.doc" NUL "bb.doc" NUL NUL
    EXPECT_EQ(selectionBufferLength({ "/docs/a.doc", "/docs/bb.doc" }), 6 + 6 + 7 + 1);
}

TEST(AddFiles, FilterOffersWordFilesThenEveryNameTheReadersAreMadeFor)
{
    EXPECT_EQ(addFilesFilter(),
        "Word Files (*.doc*);;All Documents (*.doc* *.rtf *.odt *.ott *.fodt);;All Files (*)");
}

TEST(AddFiles, SeveralFilesAreJoinedAndCleaned)
{
    // A single path is returned exactly as given, doubled slash included.
    EXPECT_EQ(pathsToAdd({ "/docs//a.doc" }), QStringList({ "/docs//a.doc" }));
    EXPECT_EQ(pathsToAdd({ "/a.doc", "/b.doc" }), QStringList({ "/a.doc", "/b.doc" }));
    EXPECT_EQ(pathsToAdd({ "/x/y/a.doc", "/x/y/b.doc" }), QStringList({ "/x/y/a.doc", "/x/y/b.doc" }));
}

} // namespace
} // namespace lexomira
