// The sample list without a window: the scramble, what is recorded, what the sample command adds, and the
// stored text surviving the settings file.
#include "ShellFakes.h"

#include "../support/TestFiles.h"
#include "filelist/DocumentListModel.h"
#include "shell/commands/SampleFiles.h"
#include "shell/commands/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lexomira {
namespace {

const QString key = QStringLiteral("tarnwick");

QString codes(std::initializer_list<int> values)
{
    QString text;
    for (const int v : values)
        text.append(QChar(char16_t(v)));
    return text;
}

TEST(Scramble, AddsTheKeyAndWrapsBy255)
{
    const struct {
        const char* name;
        QString text;
        QString key;
        QString scrambled;
    } cases[] = {
        { "200 under 100 wraps to 45", codes({ 200 }), codes({ 100 }), codes({ 45 }) },
        { "a sum of exactly 255 stays 255", codes({ 155 }), codes({ 100 }), codes({ 255 }) },
        { "a sum of 256 becomes 1", codes({ 156 }), codes({ 100 }), codes({ 1 }) },
        { "the key repeats", "/ab/c", "ab",
            codes({ '/' + 'a', 'a' + 'b', 'b' + 'a', '/' + 'b', 'c' + 'a' }) },
        { "the empty text", "", key, "" },
        // Outside 1 to 255 a character stays; the key still moves on.
        { "above 255 kept, key moves on", codes({ 0x20AC, 'a' }), "ab", codes({ 0x20AC, 'a' + 'b' }) },
        { "a surrogate pair kept whole", codes({ 0xD83D, 0xDE00 }), "ab", codes({ 0xD83D, 0xDE00 }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scrambleText(c.text, c.key), c.scrambled);
        EXPECT_EQ(unscrambleText(c.scrambled, c.key), c.text);
    }
}

TEST(Scramble, EveryCodeFrom1To255ComesBackUnderEveryKeyPosition)
{
    QString all;
    for (int code = 1; code <= 255; ++code)
        all.append(QChar(char16_t(code)));
    for (int shift = 0; shift < key.size(); ++shift) {
        const QString text = all.mid(shift) + all.left(shift);
        const QString scrambled = scrambleText(text, key);
        for (const QChar c : scrambled)
            ASSERT_TRUE(c.unicode() >= 1 && c.unicode() <= 255);
        EXPECT_EQ(unscrambleText(scrambled, key), text);
    }
}

class SampleFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The program folder; Samples/ inside it holds the given files.
    QString programFolder(const QStringList& samples)
    {
        const QString folder = m_dir.filePath("program");
        QDir().mkpath(folder + "/Samples");
        for (const QString& name : samples)
            EXPECT_TRUE(test::writeFile(folder + "/Samples/" + name, "text\r"));
        return folder;
    }
    QString storedList() { return unscrambleText(store().read(kSnapshotKey), key); }
    SettingsStore& store()
    {
        if (!m_store)
            m_store = std::make_unique<SettingsStore>(settingsPath());
        return *m_store;
    }
    QString settingsPath() const { return m_dir.filePath("Varnholt.ini"); }

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
};

TEST_F(SampleFilesTest, RecordsTheFilesOfTheFolderJoinedByBars)
{
    const QString folder = programFolder({ "b.docx", "a.doc", ".hidden.rtf", "with|bar.doc" });
    QDir().mkpath(folder + "/Samples/sub");
    recordSampleFiles(store(), folder);
    const QString s = folder + "/Samples/";
    // Listing order; folders and names that cannot be stored between bars left out; no bar at either end.
    EXPECT_EQ(storedList(), s + ".hidden.rtf|" + s + "a.doc|" + s + "b.docx");
    EXPECT_NE(store().read(kSnapshotKey), storedList()); // stored scrambled

    // No files, or no folder: the empty text, so the next start records again.
    QDir(folder + "/Samples").removeRecursively();
    recordSampleFiles(store(), folder);
    EXPECT_EQ(store().read(kSnapshotKey, "absent"), "");
}

TEST_F(SampleFilesTest, StoredTextSurvivesTheSettingsFileWithAnyCharacter)
{
    // Non-ASCII names: the scrambled text holds control characters and codes above 127.
    // Listing order (byte order of the names).
    const QStringList names = { QString::fromUtf8("Grüße €.docx"), QString::fromUtf8("§°±·µ¶ notes.doc"),
        QString::fromUtf8("日本 notes.doc") };
    const QString folder = programFolder(names);
    recordSampleFiles(store(), folder);
    const QString scrambled = store().read(kSnapshotKey);
    ASSERT_TRUE(std::any_of(scrambled.begin(), scrambled.end(), [](QChar c) { return c.unicode() < 32; }));

    // Read back by a new store from the file alone.
    m_store.reset();
    SettingsStore again(settingsPath());
    EXPECT_EQ(again.read(kSnapshotKey), scrambled);
    DocumentListModel list;
    addSampleFiles(list, again, folder);
    QStringList expected;
    for (const QString& name : names)
        expected.append(folder + "/Samples/" + name);
    EXPECT_EQ(list.paths(), expected);

    // Every code from 1 to 255, scrambled or not, comes back from the file.
    QString all;
    for (int code = 1; code <= 255; ++code)
        all.append(QChar(char16_t(code)));
    again.write("Snapshot", all);
    again.write("Other", scrambleText(all, key));
    SettingsStore third(settingsPath());
    EXPECT_EQ(third.read("Snapshot"), all);
    EXPECT_EQ(unscrambleText(third.read("Other"), key), all);
}

TEST_F(SampleFilesTest, AddsRecordedFilesThatExistAndAreNotListed)
{
    const QString folder = programFolder({ "a.docx", "b.rtf", "c.odt" });
    recordSampleFiles(store(), folder);
    const QString s = folder + "/Samples/";
    QFile::remove(s + "b.rtf"); // deleted after recording: skipped silently
    test::writeFile(s + "d.docx", "new\r"); // added after recording: not offered

    DocumentListModel list;
    list.add({ "/elsewhere/x.doc", s + "c.odt" });
    EXPECT_EQ(addSampleFiles(list, store(), folder), QStringList({ s + "a.docx" }));
    EXPECT_EQ(list.paths(), QStringList({ "/elsewhere/x.doc", s + "c.odt", s + "a.docx" }));
    // A second time adds nothing.
    EXPECT_TRUE(addSampleFiles(list, store(), folder).isEmpty());
    EXPECT_EQ(list.count(), 3);
    // The comparison is exact.
    DocumentListModel other;
    other.add((s + "A.DOCX"));
    addSampleFiles(other, store(), folder);
    EXPECT_EQ(other.paths(), QStringList({ s + "A.DOCX", s + "a.docx", s + "c.odt" }));
}

TEST_F(SampleFilesTest, RecordsAgainWhenNoRecordedFileIsLeft)
{
    // Recorded in an old program folder that has since moved away.
    const QString oldFolder = m_dir.filePath("old");
    store().write(
        "Snapshot", scrambleText(oldFolder + "/Samples/a.docx|" + oldFolder + "/Samples/b.doc", key));
    const QString folder = programFolder({ "a.docx", "b.doc" });
    DocumentListModel list;
    addSampleFiles(list, store(), folder);
    EXPECT_EQ(list.paths(), QStringList({ folder + "/Samples/a.docx", folder + "/Samples/b.doc" }));
    EXPECT_EQ(storedList(), folder + "/Samples/a.docx|" + folder + "/Samples/b.doc");

    // Nothing stored and no samples: nothing added, nothing written.
    QDir(folder + "/Samples").removeRecursively();
    SettingsStore fresh(m_dir.filePath("fresh.ini"));
    DocumentListModel empty;
    EXPECT_TRUE(addSampleFiles(empty, fresh, folder).isEmpty());
    EXPECT_EQ(fresh.read("Snapshot", "absent"), "absent");

    // A relative path, as a hand-edited value could hold, is never taken, even where it would resolve.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    ASSERT_TRUE(test::writeFile(m_dir.filePath("relative-sample.doc"), "x"));
    fresh.write("Snapshot", scrambleText("relative-sample.doc", key));
    addSampleFiles(empty, fresh, folder);
    QDir::setCurrent(working);
    EXPECT_EQ(empty.count(), 0);
}

TEST_F(SampleFilesTest, AsksToOpenTheFolderAfterLoading)
{
    const QString folder = programFolder({ "a.docx" });
    recordSampleFiles(store(), folder);
    test::FakePrompter prompter;
    test::FakeUrlOpener opener;
    prompter.answers = { false, true };
    DocumentListModel list;
    addSampleFiles(list, store(), folder, prompter, &opener, "Lexomira");
    EXPECT_TRUE(opener.opened.empty());
    addSampleFiles(list, store(), folder, prompter, &opener, "Lexomira");
    const test::ShownBox question { "Lexomira",
        "Would you like this software to open the folder where these sample files are stored (so that you "
        "can view them before working with them)?",
        Prompter::Icon::None, true };
    EXPECT_EQ(prompter.shown, std::vector<test::ShownBox>({ question, question }));
    ASSERT_EQ(opener.opened.size(), 1U);
    EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(folder + "/Samples/"));
    EXPECT_EQ(list.count(), 1);
}

} // namespace
} // namespace lexomira
