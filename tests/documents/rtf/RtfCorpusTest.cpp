// The real-document corpus, when present: every RTF file (recognised by content) gives text or a
// clear error, and the text agrees with a second reader's (LibreOffice's) reading.
#include "../../support/CorpusCheck.h"
#include "../../support/TestFiles.h"

#include "documents/DocumentReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>

namespace lexomira {
namespace {

bool isRtf(const QByteArray& bytes)
{
    return bytes.startsWith("{\\rtf");
}

TEST(RtfCorpus, EveryFileGivesTextThatAgreesWithTheReference)
{
    const QString corpus = test::sharedCorpusDir();
    if (corpus.isEmpty())
        GTEST_SKIP() << "the shared document corpus is not present";

    const test::CorpusSweep sweep = test::sweepCorpus(corpus, isRtf);
    EXPECT_GE(sweep.files, 27);
    EXPECT_GE(sweep.withText, 26);
    ASSERT_GT(sweep.agreement.reference, 0);
    EXPECT_GT(sweep.agreement.referenceFound(), 0.98);
    EXPECT_GT(sweep.agreement.oursFound(), 0.98);
}

TEST(RtfCorpus, KnownTexts)
{
    const QString corpus = test::sharedCorpusDir();
    if (corpus.isEmpty())
        GTEST_SKIP() << "the shared document corpus is not present";
    test::expectCorpusTexts(corpus,
        {
            { "tika_testRTF.rtf", u"Test d\u2019indexation Word\r\r" },
            // Three rows of two cells, then the paragraph after the table.
            { "tika_testRTFTableCellSeparation.rtf",
                u"a\r\x07"
                u"b\r\x07\r\x07"
                u"c\r\x07"
                u"d\r\x07\r\x07\u00e4\r\x07\u00eb\r\x07\r\x07\u00f6\r\x07\u00fc\r\x07\r\x07\r" },
            // Shift JIS text in a font of that character set.
            { "tika_testRTF-ms932.rtf",
                u"Hello\r\u3053\u3093\u306b\u3061\u306f\rTest\r\u30c6\u30b9\u30c8\r\r\r" },
            { "tika_testRTFWindowsCodepage1250.rtf",
                u"za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144\rZA\u017b\u00d3\u0141\u0106 "
                u"G\u0118\u015aL\u0104 JA\u0179\u0143\r\r" },
            // A character beyond the basic plane, written as a surrogate pair of \u.
            { "tika_testRTFUnicodeGothic.rtf",
                u"\U00010332\U0001033F\U00010344\U00010339\U00010343\U0001033A\r" },
        });
}

} // namespace
} // namespace lexomira
