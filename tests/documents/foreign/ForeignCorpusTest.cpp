// The real-document corpus, when present: its WordPerfect file is read in the process, by the
// built-in readers alone, to exactly the text WordPerfect shows.
#include "../../support/CorpusCheck.h"
#include "../../support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace lexomira {
namespace {

TEST(ForeignCorpus, WordPerfect42)
{
    const QString corpus = test::sharedCorpusDir();
    if (corpus.isEmpty())
        GTEST_SKIP() << "the shared document corpus is not present";
    // An empty first paragraph, a title, then one paragraph of eleven sentences (with a space
    // before its end).
    std::u16string text = u"\rSluwe Sjaantje sloeg de slome slager\r";
    for (int i = 0; i < 11; ++i)
        text += u"Sluwe Sjaantje sloeg de slome slager. ";
    text += u"\r";
    test::expectCorpusTexts(corpus, { { "tika_testWordPerfect_42.doc", text.c_str() } });
}

} // namespace
} // namespace lexomira
