// The real-document corpus, when present: every file of the OOXML family (recognised by content)
// gives text or a clear error of the expected kind, and the text agrees in the large with a
// second reader's (LibreOffice's) reading.
#include "../../support/CorpusCheck.h"
#include "../../support/TestFiles.h"

#include "documents/DocumentReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

namespace lexomira {
namespace {

enum class Family { None, Zip, EncryptedPackage };

// From the bytes alone: a zip holding [Content_Types].xml or one that does not open at all, or
// an OLE2 file naming EncryptedPackage in its directory.
Family familyOf(const QByteArray& bytes)
{
    if (bytes.startsWith(QByteArray("PK\x03\x04", 4))) {
        const auto names = test::zipEntryNames(bytes);
        if (!names)
            return Family::Zip; // broken archive: the reader must say so
        return names->contains(QStringLiteral("[Content_Types].xml"), Qt::CaseInsensitive) ? Family::Zip
                                                                                           : Family::None;
    }
    const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    const QByteArray encryptedPackage = QStringLiteral("EncryptedPackage").toUtf8();
    QByteArray utf16;
    for (char c : encryptedPackage)
        utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    if (bytes.startsWith(ole) && bytes.contains(utf16))
        return Family::EncryptedPackage;
    return Family::None;
}

TEST(DocxCorpus, EveryPackageGivesTextOrTheExpectedError)
{
    const QString corpus = test::sharedCorpusDir();
    if (corpus.isEmpty())
        GTEST_SKIP() << "the shared document corpus is not present";

    const QHash<QString, ReadFailure> expectedFailures = {
        { QStringLiteral("poi_bug53475-password-is-pass.docx"), ReadFailure::PasswordProtected },
        { QStringLiteral("tika_testWORD_protected_passtika.docx"), ReadFailure::PasswordProtected },
        { QStringLiteral("oxsdk_document_with_password.docx"), ReadFailure::PasswordProtected },
        { QStringLiteral("poi_protected_agile.docx"), ReadFailure::PasswordProtected },
        { QStringLiteral("poi_truncated62886.docx"), ReadFailure::Damaged },
        { QStringLiteral("tika_testWORD_truncated.docx"), ReadFailure::Damaged },
        { QStringLiteral("poi_crash-517626e815e0afa9decd0ebb6d1dee63fb9907dd.docx"), ReadFailure::Damaged },
        { QStringLiteral("poi_clusterfuzz-testcase-minimized-POIXWPFFuzzer-4959857092198400.docx"),
            ReadFailure::Damaged },
        { QStringLiteral("poi_OPCCompliance_DerivedPartNameFAIL.docx"), ReadFailure::Damaged },
    };

    const test::CorpusSweep sweep = test::sweepCorpus(
        corpus, [](const QByteArray& bytes) { return familyOf(bytes) != Family::None; }, expectedFailures);
    EXPECT_GE(sweep.files, 170);
    EXPECT_GE(sweep.withText, 140);
    // The reference keeps deleted and hidden text, list numbers and note marks, which Word's text
    // does not; beyond those the two readings agree.
    ASSERT_GT(sweep.agreement.reference, 0);
    EXPECT_GT(sweep.agreement.referenceFound(), 0.90);
    EXPECT_GT(sweep.agreement.oursFound(), 0.98);
}

TEST(DocxCorpus, KnownTexts)
{
    const QString corpus = test::sharedCorpusDir();
    if (corpus.isEmpty())
        GTEST_SKIP() << "the shared document corpus is not present";
    test::expectCorpusTexts(corpus,
        {
            // A deletion inside an insertion: the deleted " DelText " is not part of the text.
            { "docxrs_del_in_ins.docx",
                u"Hello \u201C"
                u"EWold\r" },
            { "docxrs_hidden.docx", u"Hello World\r" },
            { "tika_testWORD_text_box.docx", u"This text is directly in the body of the document.\r" },
            { "tika_testOptionalHyphen.docx", u"optional\x1fhyphen\r" },
            { "oxpt_HW010-SpanWithSingleSpace.docx", u"January 2014\r" },
        });
}

} // namespace
} // namespace lexomira
