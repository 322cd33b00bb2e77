// The real-document corpus, when present: every Word binary document (recognised by content: an
// OLE2 file with a WordDocument stream, or a Word for Windows 2.0 file) gives text or the
// expected error, and the text agrees in the large with a second reader's (LibreOffice's).
#include "../../support/CorpusCheck.h"
#include "../../support/TestFiles.h"

#include "documents/DocumentReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>

namespace lexomira {
namespace {

bool isWordBinary(const QByteArray& bytes)
{
    if (bytes.startsWith(QByteArray("\xDB\xA5\x2D\x00", 4))
        || bytes.startsWith(QByteArray("\x9B\xA5\x21\x00", 4)))
        return true;
    if (!bytes.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
        return false;
    auto utf16 = [](const char* name) {
        QByteArray out;
        for (const char* c = name; *c; ++c)
            out += QByteArray(1, *c) + QByteArray(1, '\0');
        return out;
    };
    const QByteArray lower = bytes.toLower();
    return lower.contains(utf16("worddocument")) && !lower.contains(utf16("encryptedpackage"));
}

TEST(DocCorpus, EveryDocumentGivesTextOrTheExpectedError)
{
    const QString corpus = test::sharedCorpusDir();
    if (corpus.isEmpty())
        GTEST_SKIP() << "the shared document corpus is not present";

    const QHash<QString, ReadFailure> expectedFailures = {
        { QStringLiteral("poi_PasswordProtected.doc"), ReadFailure::PasswordProtected },
        { QStringLiteral("poi_password_password_cryptoapi.doc"), ReadFailure::PasswordProtected },
        { QStringLiteral("poi_password_tika_binaryrc4.doc"), ReadFailure::PasswordProtected },
        { QStringLiteral("poi_clusterfuzz-testcase-minimized-POIHWPFFuzzer-5074346559012864.doc"),
            ReadFailure::Damaged },
    };

    const test::CorpusSweep sweep = test::sweepCorpus(corpus, isWordBinary, expectedFailures);
    EXPECT_GE(sweep.files, 75);
    EXPECT_GE(sweep.withText, 60);
    // The reference keeps list numbers, notes, text boxes and deleted text, which Word's text of
    // the main story does not; beyond those the two readings agree.
    ASSERT_GT(sweep.agreement.reference, 0);
    EXPECT_GT(sweep.agreement.referenceFound(), 0.98);
    EXPECT_GT(sweep.agreement.oursFound(), 0.995);
}

TEST(DocCorpus, KnownTexts)
{
    const QString corpus = test::sharedCorpusDir();
    if (corpus.isEmpty())
        GTEST_SKIP() << "the shared document corpus is not present";
    test::expectCorpusTexts(corpus,
        {
            // A HYPERLINK field: its result only.
            { "poi_hyperlink.doc", u"Before text; Hyperlink text; after text\r" },
            { "tika_testOptionalHyphen.doc", u"optional\x1fhyphen\r" },
            // Merged cells (the merged cell holds "I" and "J"): every cell and row end is CR 7.
            { "poi_table-merges.doc",
                u"A\r\x07"
                u"B\r\x07\r\x07"
                u"C\r\x07"
                u"D\r\x07"
                u"E\r\x07"
                u"F\r\x07\r\x07\r\x07"
                u"G\r\x07"
                u"H\r\x07"
                u"I\rJ\r\x07\r\x07"
                u"K\r\x07\r\x07\r" },
            // Word 6.
            { "poi_Word6.doc", u"The quick brown fox jumps over the lazy dog\r" },
            // The main text only: the footnote's text is left out, and so is its reference mark.
            { "poi_footnote.doc", u"Test text\r" },
        });
}

} // namespace
} // namespace lexomira
