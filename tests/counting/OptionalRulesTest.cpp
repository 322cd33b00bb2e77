// The rules a count applies only when asked: punctuation trimmed from words, the longest phrases only,
// and the passages documents share. Each is checked against its plain reference on random documents.
#include "../support/FakeReader.h"
#include "../support/NaiveReferences.h"

#include "counting/CountingRun.h"
#include "counting/LongestPhrases.h"
#include "counting/PunctuationTrim.h"
#include "counting/SharedPassages.h"

#include <gtest/gtest.h>

#include <random>

namespace lexomira {
namespace {

using test::NaiveRow;

std::vector<NaiveRow> rowsOf(const PhraseTable& table)
{
    std::vector<NaiveRow> rows;
    for (std::size_t i = 0; i < table.size(); ++i)
        rows.push_back({ table.phrase(i), int(table.row(i).words), table.row(i).frequency,
            table.hasRanges() ? table.range(i) : 0 });
    return rows;
}

CountResult countTexts(const std::vector<QString>& texts, const CountOptions& options)
{
    test::FakeReader reader;
    std::vector<QString> paths;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        paths.push_back(QStringLiteral("doc%1").arg(i));
        reader.texts.insert(paths.back(), texts[i]);
    }
    return countPhrases(paths, options, reader);
}

std::vector<NaiveRow> passagesOf(const std::vector<QString>& texts, std::uint32_t minimumWords, int jobs = 1)
{
    CountOptions options;
    options.lengths = { 2 };
    options.passageMinimumWords = minimumWords;
    options.jobs = jobs;
    return rowsOf(countTexts(texts, options).table);
}

// Documents stitched from a few shared sentences and random words, so that passages of many lengths
// are shared, repeated within a document, cut by paragraph ends and table cells, and that words differ
// only by the punctuation around them.
QString randomDocument(std::mt19937& random)
{
    static const std::vector<QString> sentences = {
        "in accordance with the terms of this agreement",
        "the tenancy. shall end (a) on the date",
        "The Tenancy shall end, on the date",
        "a a a a a a a a a",
        "low-budget \u201cplans\u201d cost 3.5 times \u2014 more",
        "\U0001F600 \U00010100x\U00010100 \u00bfque? y",
    };
    static const std::vector<QString> words
        = { "the", "a", "of", "end", "tenancy", "tenancy.", "...", "-", "(b)", "\u2014", "date", "shall" };
    static const std::vector<QString> gaps = { " ", " ", " ", " ", "\r", "\r\x07", "\t", "  " };
    std::uniform_int_distribution<std::size_t> pickSentence(0, sentences.size() - 1);
    std::uniform_int_distribution<std::size_t> pickWord(0, words.size() - 1);
    std::uniform_int_distribution<std::size_t> pickGap(0, gaps.size() - 1);
    QString text;
    const int pieces = std::uniform_int_distribution<int>(0, 25)(random);
    for (int i = 0; i < pieces; ++i) {
        if (random() % 3 == 0) {
            const QStringList all = sentences[pickSentence(random)].split(u' ');
            const auto from = qsizetype(random() % std::size_t(all.size()));
            text += all.mid(from).join(u' ');
        } else {
            text += words[pickWord(random)];
        }
        text += gaps[pickGap(random)];
    }
    return text;
}

TEST(TrimPunctuation, StripsPunctuationFromBothEndsOnly)
{
    const struct {
        const char* rule;
        QString word;
        QString trimmed;
    } cases[] = {
        { "full stop", "tenancy.", "tenancy" },
        { "brackets", "(a)", "a" },
        { "inner hyphen stays", "low-budget", "low-budget" },
        { "inner point stays", "3.5", "3.5" },
        { "all punctuation", "...", "" },
        { "quotes and dash", "\u201cplans\u201d\u2014", "plans" },
        { "inverted question mark", "\u00bfque?", "que" },
        { "currency and maths are no punctuation", "$5+", "$5+" },
        { "punctuation beyond the basic plane", "\U00010100x\U00010100", "x" },
        { "a symbol beyond the basic plane stays", "\U0001F600", "\U0001F600" },
        { "connector", "_x_", "x" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimPunctuation(c.word).toString(), c.trimmed) << c.rule;
        EXPECT_EQ(test::naiveTrimPunctuation(c.word), c.trimmed) << c.rule;
    }
}

TEST(TrimPunctuation, CountsAgreeWithTheReferenceAndPhrasesRunAcrossPunctuation)
{
    CountOptions options;
    options.lengths = { 2 };
    options.trimPunctuation = true;
    EXPECT_EQ(rowsOf(countTexts({ "The tenancy. The \u2014 tenancy, ends" }, options).table),
        (std::vector<NaiveRow> { { "the tenancy", 2, 2 } }));

    std::mt19937 random(2424);
    const std::vector<std::vector<int>> lengthSets = { { 1 }, { 2, 3 }, { 2, 3, 4, 5, 6, 7, 8, 9 } };
    for (int round = 0; round < 150; ++round) {
        std::vector<QString> documents(std::uniform_int_distribution<int>(1, 4)(random));
        for (QString& d : documents)
            d = randomDocument(random);
        options.lengths = lengthSets[std::size_t(round) % lengthSets.size()];
        options.trimPunctuation = round % 4 != 0;
        options.jobs = 1 + round % 2;
        ASSERT_EQ(rowsOf(countTexts(documents, options).table),
            test::naiveCountWords(documents, options.lengths, 2, options.trimPunctuation))
            << "round " << round;
    }
}

TEST(LongestPhrases, LeavesOutPhrasesHeldByALongerOneMetAsOften)
{
    CountOptions options;
    options.lengths = { 2, 3, 4 };
    const CountResult result = countTexts(
        { "in accordance with the law", "in accordance with the rules", "in accordance" }, options);
    EXPECT_EQ(rowsOf(result.table.selectRows(longestRowIndices(result.table))),
        (std::vector<NaiveRow> { { "in accordance with the", 4, 2 }, { "in accordance", 2, 3 } }));
}

TEST(LongestPhrases, AgreesWithTheReferenceOnRandomCounts)
{
    std::mt19937 random(77);
    // Gaps between the lengths: a longer row may then hold a shorter one by several words.
    const std::vector<std::vector<int>> lengthSets = { { 2, 3 },
        { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 }, { 2, 5 }, { 1, 3, 9 }, { 4 } };
    for (int round = 0; round < 200; ++round) {
        std::vector<QString> documents(std::uniform_int_distribution<int>(1, 5)(random));
        for (QString& d : documents)
            d = randomDocument(random);
        CountOptions options;
        options.lengths = lengthSets[std::size_t(round) % lengthSets.size()];
        options.minimumFrequency = 2 + std::uint32_t(round % 3 == 0);
        options.minimumRange = round % 5 == 0 ? 2 : 1;
        options.ranges = options.minimumRange > 1;
        options.trimPunctuation = round % 2 == 0;
        const CountResult result = countTexts(documents, options);
        ASSERT_EQ(rowsOf(result.table.selectRows(longestRowIndices(result.table))),
            test::naiveLongestOnly(rowsOf(result.table)))
            << "round " << round;
    }
}

TEST(SharedPassages, Rules)
{
    const struct {
        const char* rule;
        std::vector<QString> documents;
        std::uint32_t minimumWords;
        std::vector<NaiveRow> passages;
    } cases[] = {
        { "a whole shared paragraph is one passage, whatever its length",
            { "x y\rone two three four five six seven eight nine ten\rz",
                "ONE two three four five six seven eight nine ten" },
            8, { { "one two three four five six seven eight nine ten", 10, 2, 2 } } },
        { "at a paragraph's start and end, and cut by a different word on each side",
            { "a b c d e f\rq a b c d e f", "a b c d e f z" }, 3, { { "a b c d e f", 6, 3, 2 } } },
        { "a passage inside a longer one is listed when it is met more often",
            { "p q r s t u", "p q r s t u", "k q r s t m" }, 3,
            { { "p q r s t u", 6, 2, 2 }, { "q r s t", 4, 3, 3 } } },
        { "one document repeating a passage is no shared passage", { "a b c d\ra b c d", "e f" }, 2, {} },
        { "repeated in one document and met in another", { "a b c d\ra b c d", "a b c d" }, 2,
            { { "a b c d", 4, 3, 2 } } },
        { "shorter than the minimum", { "a b c", "a b c" }, 4, {} },
        // A cell's end is CR then 7: the 7 begins the next cell's first word.
        { "table cells end paragraphs",
            { "a b c\r\x07"
              "d e f\r\x07",
                "a b c d e f" },
            3, { { "a b c", 3, 2, 2 } } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(passagesOf(c.documents, c.minimumWords), c.passages) << c.rule;
        EXPECT_EQ(test::naiveSharedPassages(c.documents, int(c.minimumWords)), c.passages) << c.rule;
    }
}

TEST(SharedPassages, AgreeWithTheReferenceOnRandomDocuments)
{
    std::mt19937 random(31337);
    for (int round = 0; round < 250; ++round) {
        std::vector<QString> documents(std::uniform_int_distribution<int>(1, 5)(random));
        for (QString& d : documents)
            d = randomDocument(random);
        if (round % 4 == 0 && documents.size() > 1)
            documents.back() = documents.front(); // the same document listed twice
        const auto minimumWords = std::uint32_t(1 + round % 9);
        ASSERT_EQ(passagesOf(documents, minimumWords, 1 + round % 2),
            test::naiveSharedPassages(documents, int(minimumWords)))
            << "round " << round;
    }
}

} // namespace
} // namespace lexomira
