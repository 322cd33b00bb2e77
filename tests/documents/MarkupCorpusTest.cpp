// The real-document corpus, when present: every OpenDocument package, markup file (flat
// OpenDocument, Word 2003 XML, flat OPC, HTML) and plain-text file, recognised by content, gives
// text or the expected error, and the text agrees with a second reader's (LibreOffice's) reading.
#include "../support/CorpusCheck.h"
#include "../support/TestFiles.h"

#include "documents/DocumentReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>

namespace lexomira {
namespace {

// From the bytes alone: a zip with a mimetype entry and no [Content_Types].xml, a file whose
// content starts with markup, or text without control characters that is not RTF or PDF.
bool isOurs(const QByteArray& bytes)
{
    if (bytes.startsWith(QByteArray("PK\x03\x04", 4))) {
        const auto names = test::zipEntryNames(bytes);
        return names && names->contains(QStringLiteral("mimetype"))
            && !names->contains(QStringLiteral("[Content_Types].xml"), Qt::CaseInsensitive);
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return true;
    QByteArray head = bytes.left(4096);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    if (head.trimmed().startsWith('<'))
        return true;
    if (head.startsWith("{\\rtf") || head.startsWith("%PDF-"))
        return false;
    return !head.isEmpty() && std::none_of(head.begin(), head.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 32 && u != '\t' && u != '\n' && u != '\r' && u != '\f';
    });
}

TEST(MarkupCorpus, EveryFileGivesTextOrTheExpectedError)
{
    const QString corpus = test::sharedCorpusDir();
    if (corpus.isEmpty())
        GTEST_SKIP() << "the shared document corpus is not present";

    const QHash<QString, ReadFailure> expectedFailures = {
        { QStringLiteral("tika_testODTEncrypted.odt"), ReadFailure::PasswordProtected },
    };
    const test::CorpusSweep sweep = test::sweepCorpus(corpus, isOurs, expectedFailures);
    EXPECT_GE(sweep.files, 14);
    EXPECT_GE(sweep.withText, 13);
    // The reference also holds list numbers and bullets, note marks and tracked deletions, which
    // Word's text does not; beyond those the two readings agree.
    ASSERT_GT(sweep.agreement.reference, 0);
    EXPECT_GT(sweep.agreement.referenceFound(), 0.97);
    EXPECT_GT(sweep.agreement.oursFound(), 0.99);
}

TEST(MarkupCorpus, KnownTexts)
{
    const QString corpus = test::sharedCorpusDir();
    if (corpus.isEmpty())
        GTEST_SKIP() << "the shared document corpus is not present";
    test::expectCorpusTexts(corpus,
        {
            // text:tab and text:s with a count.
            { "textract_raw_text.odt",
                u"Sample OppenOffice Writer file with\t\ttabs and     multiple spaces\r\r" },
            // A flat OpenDocument file: its header lives in the master styles and is not main text.
            { "tika_testODTMacro.fodt",
                u"\rHello dear user,\r\rClick the smiley\r\rJust one little click\u2026\r\r- hacker\r" },
            // A text file with an .odt name is read as text.
            { "tika_testODTnotaZipFile.odt", u"This is not a zip file!\r" },
        });
}

} // namespace
} // namespace lexomira
