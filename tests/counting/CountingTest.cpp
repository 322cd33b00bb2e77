#include "../support/FakeReader.h"
#include "../support/NaiveCounter.h"

#include "counting/Concordance.h"
#include "counting/CountingRun.h"
#include "counting/SuffixArray.h"
#include "counting/TextSplitter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <thread>

namespace lexomira {
namespace {

using test::FakeReader;
using test::NaiveRow;

std::vector<NaiveRow> rowsOf(const CountResult& result)
{
    std::vector<NaiveRow> rows;
    for (std::size_t i = 0; i < result.table.size(); ++i)
        rows.push_back({ result.table.phrase(i), int(result.table.row(i).words),
            result.table.row(i).frequency, result.table.hasRanges() ? result.table.range(i) : 0 });
    return rows;
}

// Counts the texts as documents doc0, doc1 ...
CountResult countTexts(
    const std::vector<QString>& texts, const CountOptions& options, const CountCallbacks& callbacks = {})
{
    FakeReader reader;
    std::vector<QString> paths;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        paths.push_back(QStringLiteral("doc%1").arg(i));
        reader.texts.insert(paths.back(), texts[i]);
    }
    return countPhrases(paths, options, reader, callbacks);
}

CountResult count(const std::vector<QString>& texts, std::vector<int> lengths, std::uint32_t minimum = 2,
    int jobs = 1, CountingMethod method = CountingMethod::Automatic, bool ranges = false,
    std::uint32_t minimumRange = 1)
{
    CountOptions options;
    options.lengths = std::move(lengths);
    options.minimumFrequency = minimum;
    options.jobs = jobs;
    options.method = method;
    options.ranges = ranges;
    options.minimumRange = minimumRange;
    return countTexts(texts, options);
}

// Points TMPDIR, where a bounded count keeps its passes' files, elsewhere for the life of the object.
class TemporaryFolderForPasses {
public:
    explicit TemporaryFolderForPasses(const QString& path)
        : m_saved(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~TemporaryFolderForPasses()
    {
        if (m_saved.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_saved);
    }

private:
    QByteArray m_saved;
};

TEST(normalizeDocumentString, TabsLineFeedsAndSpaceRuns)
{
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        { u"a\t\tb", u"a b" },
        { u" \t\n  ", u"" },
        { u"one\r\ntwo", u"one\r two" },
        { u"  lead and trail  ", u"lead and trail" },
        { u"keep\x0b\x0c\x07\u00a0these", u"keep\x0b\x0c\x07\u00a0these" },
        { u"a    \r    b", u"a \r b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::normalizeDocumentString(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

// The rules on small texts, each checked as whole row lists.
// Word ends are found eight code units at a time: separators and paragraph ends at every place around
// those blocks give the words and paragraphs that normalizing and splitting give.
TEST(forEachWord, SameWordsAsSplittingAroundBlockEdges)
{
    const QString separators[] = { QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("\n"),
        QStringLiteral("\r"), QStringLiteral(" \r "), QStringLiteral("\r\r") };
    for (const QString& separator : separators) {
        for (int first = 0; first <= 18; ++first) {
            for (int second : { 0, 1, 7, 8, 9, 16 }) {
                const QString text = QString(first, u'a') + separator + QString(second, u'\u00E9') + separator
                    + QStringLiteral("z");
                QStringList expected;
                for (const QString& paragraph : test::normalizeDocumentString(text).split(u'\r')) {
                    const QStringList words = paragraph.split(u' ', Qt::SkipEmptyParts);
                    if (!words.isEmpty())
                        expected << words.join(u'|');
                }
                QStringList seen;
                QStringList paragraph;
                forEachWord(
                    text, [&](QStringView w) { paragraph << w.toString(); },
                    [&] {
                        seen << paragraph.join(u'|');
                        paragraph.clear();
                    });
                EXPECT_TRUE(paragraph.isEmpty());
                EXPECT_EQ(seen, expected) << first << " " << second << " " << separator.toStdString();
            }
        }
    }
}

TEST(CountPhrases, Rules)
{
    const struct {
        const char* name;
        std::vector<QString> documents;
        std::vector<int> lengths;
        std::vector<NaiveRow> rows;
    } cases[] = {
        { "met once is not listed, twice is", { "a b c a b" }, { 2 }, { { "a b", 2, 2 } } },
        { "documents add up", { "the end", "The End" }, { 2 }, { { "the end", 2, 2 } } },
        { "overlapping occurrences count", { "a a a" }, { 2 }, { { "a a", 2, 2 } } },
        { "never across paragraphs", { "x y\ry z\rx y" }, { 2 }, { { "x y", 2, 2 } } },
        { "never across documents", { "p q", "r s", "q r" }, { 2 }, {} },
        { "frequency 9 before 10", { QString("k l ").repeated(9) + "\r" + QString("m n ").repeated(10) },
            { 2 }, { { "l k", 2, 8 }, { "k l", 2, 9 }, { "n m", 2, 9 }, { "m n", 2, 10 } } },
        { "same frequency in code-unit order", { "of the and the\rof the and the" }, { 2 },
            { { "and the", 2, 2 }, { "of the", 2, 2 }, { "the and", 2, 2 } } },
        { "shorter phrase first", { "the end of it\rthe end of it" }, { 2, 3 },
            { { "end of", 2, 2 }, { "end of it", 3, 2 }, { "of it", 2, 2 }, { "the end", 2, 2 },
                { "the end of", 3, 2 } } },
        { "punctuation belongs to the word", { "low-budget job, low-budget job" }, { 2 }, {} },
        { "break characters stay inside words", { "end\x0bstart now\rend\x0bstart now" }, { 2 },
            { { "end\x0bstart now", 2, 2 } } },
        { "paragraph of exactly N words", { "a b c\ra b c\ra b" }, { 3 }, { { "a b c", 3, 2 } } },
        { "length 1 counts words", { "b a b" }, { 1 }, { { "b", 1, 2 } } },
        { "leading digits are kept", { "0 to 0 to" }, { 2 }, { { "0 to", 2, 2 } } },
        { "only spaces, tabs and line feeds", { " \t\n ", "" }, { 1, 2 }, {} },
        { "CR LF ends a paragraph", { "one two\r\none two" }, { 2 }, { { "one two", 2, 2 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const CountingMethod method : { CountingMethod::SuffixArray, CountingMethod::PartialSort })
            EXPECT_EQ(rowsOf(count(c.documents, c.lengths, 2, 1, method)), c.rows);
        EXPECT_EQ(test::naiveCount(c.documents, c.lengths), c.rows);
    }
}

// Failures are reported in the list's order even when the threads finish in another order: the first
// documents are slow, the later ones fail at once.
TEST(CountPhrases, FailuresAreReportedInListOrderWhateverTheThreads)
{
    class SlowStartReader : public FakeReader {
    public:
        DocumentText read(const QString& path) const override
        {
            if (path.startsWith(u's'))
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return FakeReader::read(path);
        }
    };
    SlowStartReader reader;
    reader.texts.insert("s0", "same words");
    std::vector<QString> paths = { "s0", "s1-missing", "s2-missing" };
    for (int i = 0; i < 12; ++i)
        paths.push_back(QStringLiteral("missing-%1").arg(i));
    CountOptions options;
    options.lengths = { 2 };
    options.jobs = 4;
    std::vector<QString> reported;
    CountCallbacks callbacks;
    callbacks.documentFailed = [&](const DocumentFailure& f) { reported.push_back(f.path); };
    const CountResult result = countPhrases(paths, options, reader, callbacks);
    EXPECT_EQ(reported, std::vector<QString>(paths.begin() + 1, paths.end()));
    ASSERT_EQ(result.failures.size(), paths.size() - 1);
    for (std::size_t i = 0; i < result.failures.size(); ++i)
        EXPECT_EQ(result.failures[i].path, paths[i + 1]);
}

TEST(CountPhrases, UnreadableDocumentIsReportedAndTheRestCounted)
{
    FakeReader reader;
    reader.texts.insert("a", "same words");
    reader.texts.insert("c", "same words");
    CountOptions options;
    options.lengths = { 2 };
    std::vector<QString> reported;
    CountCallbacks callbacks;
    callbacks.documentFailed = [&](const DocumentFailure& f) { reported.push_back(f.path); };
    const CountResult result = countPhrases({ "a", "b", "c" }, options, reader, callbacks);
    EXPECT_EQ(rowsOf(result), (std::vector<NaiveRow> { { "same words", 2, 2 } }));
    EXPECT_EQ(result.documentsRead, 2u);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].path, "b");
    EXPECT_EQ(result.failures[0].reason, "not found");
    EXPECT_EQ(reported, std::vector<QString> { "b" });
}

TEST(CountPhrases, CancelledRunStopsReadingAndCountsNothing)
{
    FakeReader reader;
    for (const char* path : { "a", "b", "c", "d" })
        reader.texts.insert(path, "same words same words");
    CountOptions options;
    options.lengths = { 2 };
    options.jobs = 1;
    std::size_t done = 0;
    CountCallbacks callbacks;
    callbacks.progress = [&](std::size_t finished, std::size_t, const QString&) { done = finished; };
    callbacks.cancelled = [&] { return done >= 2; };
    const CountResult result = countPhrases({ "a", "b", "c", "d" }, options, reader, callbacks);
    EXPECT_EQ(result.documentsRead, 2u);
    EXPECT_TRUE(result.table.isEmpty());
}

// A stop asked for while the phrases are counted or sorted ends the count at its next range of first
// words, on one thread or several, in one pass or in passes; until then the ranges are reported in order.
TEST(CountPhrases, StopWhileCountingOrSortingEndsTheCountThere)
{
    FakeReader reader;
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("w%1 ").arg(i % 3000) + (i % 11 == 10 ? u'\r' : u' ');
    reader.texts.insert("a", text);
    reader.texts.insert("b", text);
    for (const bool inPasses : { false, true }) {
        for (const int jobs : { 2, 3 }) {
            for (const bool whileSorting : { false, true }) {
                CountOptions options;
                options.lengths = { 2, 3 };
                options.jobs = jobs;
                options.memoryLimit = inPasses ? 1 : 0;
                CountPhase phase = CountPhase::Reading;
                std::size_t reports = 0, lastDone = 0, ranges = 0;
                bool stop = false, inOrder = true;
                CountCallbacks callbacks;
                callbacks.phase = [&](CountPhase entered) { phase = entered; };
                callbacks.rangesDone = [&](std::size_t done, std::size_t all) {
                    ++reports;
                    inOrder = inOrder && done >= 1 && done <= all && (done == 1 || done == lastDone + 1);
                    lastDone = done;
                    ranges = all;
                    if ((phase == CountPhase::Sorting) == whileSorting)
                        stop = true;
                };
                callbacks.cancelled = [&] { return stop; };
                const CountResult result = countPhrases({ "a", "b" }, options, reader, callbacks);
                SCOPED_TRACE(testing::Message()
                    << "passes " << inPasses << ", " << jobs << " threads, sorting " << whileSorting);
                EXPECT_TRUE(stop);
                EXPECT_TRUE(result.table.isEmpty());
                EXPECT_TRUE(inOrder);
                EXPECT_GT(ranges, 1u);
                // Only the ranges under way when the stop came are finished.
                EXPECT_LE(lastDone, std::size_t(jobs));
                EXPECT_LT(reports, (whileSorting ? 2 : 1) * ranges + std::size_t(jobs));
            }
        }
    }
}

// Random texts over a small alphabet, so that phrases of every length repeat, with the characters
// that make ordering and splitting subtle: below the space, non-breaking space, case pairs that
// lower-case to longer strings, surrogate pairs and code units above them.
QString randomDocument(std::mt19937& random)
{
    static const std::vector<QString> words = {
        "a",
        "A",
        "ab",
        "b",
        "ab\x07",
        "a\x0b"
        "b",
        "\x0c",
        "x.",
        "X,",
        "\u00e9t\u00e9",
        "\u00c9T\u00c9",
        "\u0130",
        "i\u0307",
        "\u03a3",
        "\u03c3",
        "\U0001F600",
        "\uFF41",
        "\uE000",
        "a\u00a0b",
        "-",
        "0",
    };
    static const std::vector<QString> gaps = { " ", " ", " ", " ", "  ", "\t", "\n", "\r", "\r\n", " \r " };
    QString text;
    const int n = std::uniform_int_distribution<int>(0, 300)(random);
    std::uniform_int_distribution<std::size_t> pickWord(0, words.size() - 1);
    std::uniform_int_distribution<std::size_t> pickGap(0, gaps.size() - 1);
    // A narrow vocabulary per document makes long repeats likely.
    const std::size_t spread = std::uniform_int_distribution<std::size_t>(1, words.size() - 1)(random);
    for (int i = 0; i < n; ++i) {
        text += words[pickWord(random) % (spread + 1)];
        text += gaps[pickGap(random)];
    }
    return text;
}

TEST(CountPhrases, AgreesWithTheNaiveCounterOnRandomText)
{
    std::mt19937 random(20261213);
    const std::vector<std::vector<int>> lengthSets
        = { { 2 }, { 1 }, { 2, 3, 4 }, { 19, 2, 7 }, { 5 }, { 1, 2, 3, 4, 5, 6, 7, 8 } };
    for (int round = 0; round < 300; ++round) {
        std::vector<QString> documents(std::uniform_int_distribution<int>(1, 4)(random));
        for (QString& d : documents)
            d = randomDocument(random);
        const auto& lengths = lengthSets[std::size_t(round) % lengthSets.size()];
        const std::uint32_t minimum = std::uint32_t(1 + round % 3);
        const int jobs = 1 + round % 2;
        const std::vector<NaiveRow> expected = test::naiveCount(documents, lengths, minimum);
        for (const CountingMethod method : { CountingMethod::SuffixArray, CountingMethod::PartialSort })
            ASSERT_EQ(rowsOf(count(documents, lengths, minimum, jobs, method)), expected)
                << "round " << round;
    }
}

TEST(CountPhrases, RangesAgreeWithTheNaiveCounter)
{
    // "b c" twice in one document and once in another; "c d" twice but in one document only; an empty
    // document between them must not shift the others.
    const std::vector<QString> fixed = { "a b c d\rb c d x", "", "y b c" };
    EXPECT_EQ(rowsOf(count(fixed, { 2 }, 2, 1, CountingMethod::Automatic, true)),
        (std::vector<NaiveRow> { { "c d", 2, 2, 1 }, { "b c", 2, 3, 2 } }));
    EXPECT_EQ(rowsOf(count(fixed, { 2 }, 2, 1, CountingMethod::Automatic, true, 2)),
        (std::vector<NaiveRow> { { "b c", 2, 3, 2 } }));

    // The range comes from the places of each phrase alone: whichever way the places are grouped
    // (suffix array, partial sort) and in whatever order the documents are read, it is the same.
    std::mt19937 random(1313);
    const std::vector<std::vector<int>> lengthSets = { { 2 }, { 1, 2, 3 }, { 19, 2, 7 }, { 3, 4 } };
    for (int round = 0; round < 120; ++round) {
        std::vector<QString> documents(std::uniform_int_distribution<int>(1, 6)(random));
        for (QString& d : documents)
            d = randomDocument(random);
        const auto& lengths = lengthSets[std::size_t(round) % lengthSets.size()];
        const std::uint32_t minimum = std::uint32_t(1 + round % 3);
        const std::uint32_t minimumRange = std::uint32_t(1 + round % 4);
        const std::vector<NaiveRow> expected
            = test::naiveCount(documents, lengths, minimum, true, minimumRange);
        for (const CountingMethod method : { CountingMethod::SuffixArray, CountingMethod::PartialSort })
            for (const int jobs : { 1, 3 })
                ASSERT_EQ(
                    rowsOf(count(documents, lengths, minimum, jobs, method, true, minimumRange)), expected)
                    << "round " << round;
    }
}

TEST(Concordance, LinesKeepToTheParagraphAndTheDocumentList)
{
    QString longParagraph;
    for (int i = 1; i <= 20; ++i)
        longParagraph += QStringLiteral("w%1 ").arg(i);
    // Word's text of a table: each cell ends with CR and the cell mark 7, which begins the next word.
    const std::vector<QString> documents = {
        "Intro words\rcell one text\r\x07"
        "cell two text\r\x07\rlast cell two text here\r",
        longParagraph + "\rintro WORDS again",
    };
    using Line = ConcordanceLine;
    const struct {
        QString phrase;
        std::vector<Line> lines;
    } cases[] = {
        // A phrase that begins at a cell mark: nothing before it, as it starts its paragraph.
        { "\x07"
          "cell two",
            { { "doc0", "",
                "\x07"
                "cell two",
                "text" } } },
        { "cell two text", { { "doc0", "last", "cell two text", "here" } } },
        // At the start of a document's first paragraph, in any case, in list order.
        { "INTRO words", { { "doc0", "", "intro words", "" }, { "doc1", "", "intro words", "again" } } },
        // Eight words each side at most.
        { "w10 w11",
            { { "doc1", "w2 w3 w4 w5 w6 w7 w8 w9", "w10 w11", "w12 w13 w14 w15 w16 w17 w18 w19" } } },
        { "two text",
            { { "doc0",
                  "\x07"
                  "cell",
                  "two text", "" },
                { "doc0", "last cell", "two text", "here" } } },
        { "intro dog", {} },
        { "words\rcell", {} },
        { "", {} },
    };
    for (const int jobs : { 1, 2 }) {
        const CountResult result = count(documents, {}, 2, jobs);
        for (const auto& c : cases) {
            const Concordance concordance = Concordance::ofText(result.table, c.phrase);
            std::vector<Line> lines;
            for (std::size_t i = 0; i < concordance.size(); ++i)
                lines.push_back(concordance.line(i));
            EXPECT_EQ(lines, c.lines) << c.phrase.toStdString();
        }
    }
    // From a row of the counted table: the same occurrences as its typed phrase.
    const CountResult counted = count(documents, { 2 });
    for (std::size_t row = 0; row < counted.table.size(); ++row) {
        const Concordance fromRow = Concordance::ofRow(counted.table, row);
        EXPECT_EQ(fromRow.size(), counted.table.row(row).frequency);
        EXPECT_EQ(fromRow.phrase(), counted.table.phrase(row));
        EXPECT_EQ(fromRow.line(0), Concordance::ofText(counted.table, counted.table.phrase(row)).line(0));
    }
}

TEST(CountPhrases, RepeatsLongerThanAnyLengthAndWholeDocumentsTwice)
{
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("w%1 ").arg(i % 7);
    const std::vector<QString> documents = { text, text };
    const std::vector<int> lengths = { 1, 2, 100, 2999, 3000, 6000 };
    const std::vector<NaiveRow> expected = test::naiveCount(documents, lengths);
    // Automatic: the partial sort gives up on such text, on one thread as on several.
    for (const CountingMethod method :
        { CountingMethod::Automatic, CountingMethod::SuffixArray, CountingMethod::PartialSort })
        for (const int jobs : { 1, 2, 3 })
            EXPECT_EQ(rowsOf(count(documents, lengths, 2, jobs, method)), expected);
}

// A wider vocabulary than randomDocument's, so that one pass of a bounded count holds several words.
QString wideDocument(std::mt19937& random)
{
    QString text;
    const int n = std::uniform_int_distribution<int>(0, 2000)(random);
    for (int i = 0; i < n; ++i) {
        const int word = std::uniform_int_distribution<int>(0, 120)(random);
        text += QStringLiteral("w%1").arg(word * word % 400); // frequent low numbers, a long tail
        text += i % 23 == 22 ? u'\r' : u' ';
    }
    return text;
}

TEST(CountPhrases, WithinATinyMemoryLimitPassesGiveTheRowsOfOneCount)
{
    std::mt19937 random(14);
    const std::vector<std::vector<int>> lengthSets
        = { { 2 }, { 1, 2, 3 }, { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 } };
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const TemporaryFolderForPasses passFolder(temporary.path());
    for (int round = 0; round < 24; ++round) {
        std::vector<QString> documents(std::uniform_int_distribution<int>(1, 4)(random));
        for (QString& d : documents)
            d = round % 2 == 0 ? randomDocument(random) : wideDocument(random);
        const auto& lengths = lengthSets[std::size_t(round) % lengthSets.size()];
        const std::uint32_t minimum = std::uint32_t(1 + round % 3);
        FakeReader reader;
        std::vector<QString> paths;
        for (std::size_t i = 0; i < documents.size(); ++i) {
            paths.push_back(QStringLiteral("doc%1").arg(i));
            reader.texts.insert(paths.back(), documents[i]);
        }
        CountOptions options;
        options.lengths = lengths;
        options.minimumFrequency = minimum;
        options.jobs = 1;
        options.method = round % 4 == 3 ? CountingMethod::SuffixArray : CountingMethod::Automatic;
        options.ranges = round % 2 == 1; // each row's range goes through the passes with it
        // Rows of too few documents are left out as the passes are merged.
        options.minimumRange = round % 4 == 3 ? 2 : 1;
        const std::vector<NaiveRow> unbounded = rowsOf(countPhrases(paths, options, reader));

        options.memoryLimit = 1; // less than the words need: as many passes as a count may take
        std::size_t passes = 0, merges = 0;
        bool tooSmall = false;
        CountCallbacks callbacks;
        callbacks.countingPass = [&](const CountingPass& pass) {
            if (pass.pass == 0)
                ++merges;
            else
                EXPECT_EQ(pass.pass, ++passes);
        };
        callbacks.memoryLimitTooSmall = [&](std::uint64_t held) { tooSmall = held > 0; };
        const CountResult parts = countPhrases(paths, options, reader, callbacks);
        const std::vector<NaiveRow> bounded = rowsOf(parts);
        ASSERT_EQ(bounded, unbounded) << "round " << round;
        ASSERT_EQ(parts.table.hasRanges(), options.ranges);
        std::vector<NaiveRow> naive = test::naiveCount(documents, lengths, minimum, options.ranges);
        std::erase_if(
            naive, [&](const NaiveRow& row) { return options.ranges && row.range < options.minimumRange; });
        ASSERT_EQ(bounded, naive) << "round " << round;
        if (!unbounded.empty()) {
            EXPECT_GT(passes, 2U) << "round " << round;
            EXPECT_EQ(merges, 1U);
            EXPECT_TRUE(tooSmall);
            // The rows are read from their file; a copy that drops a row leaves the count's rows whole.
            ASSERT_TRUE(parts.table.rowsInFile());
            PhraseTable copy = parts.table;
            copy.removeRow(0);
            ASSERT_EQ(copy.size() + 1, parts.table.size());
            EXPECT_EQ(rowsOf(parts), bounded);
            EXPECT_EQ(copy.phrase(0), bounded.size() > 1 ? bounded[1].phrase : QString());
        }
        EXPECT_TRUE(QDir(temporary.path()).isEmpty()) << "temporary files left behind";
    }
    // No folder for the passes' files: the count fails with the reason instead of losing rows.
    QFile notAFolder(temporary.filePath("not-a-folder"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    qputenv("TMPDIR", QFile::encodeName(notAFolder.fileName()));
    FakeReader reader;
    reader.texts.insert("doc", QStringLiteral("a b a b c d c d"));
    CountOptions options;
    options.lengths = { 2 };
    options.memoryLimit = 1;
    EXPECT_THROW(countPhrases({ "doc" }, options, reader), std::runtime_error);
}

// The steps after the reading run on the count's threads, split by first words: whatever the number of
// threads, with or without passes, the rows and their ranges are those of one thread and of the naive
// counter. The texts mix words with characters below the space (their order across the split decides
// by the joined phrases), wide vocabularies (many ranges) and long repeats.
TEST(CountPhrases, ThreadsGiveTheRowsOfOneThread)
{
    std::mt19937 random(2027);
    const std::vector<std::vector<int>> lengthSets = { { 2 }, { 1, 2, 3 },
        { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 }, { 3, 7 } };
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const TemporaryFolderForPasses passFolder(temporary.path());
    for (int round = 0; round < 48; ++round) {
        std::vector<QString> documents(std::uniform_int_distribution<int>(1, 6)(random));
        for (QString& d : documents) {
            d = round % 3 == 0 ? randomDocument(random) : wideDocument(random);
            if (round % 4 == 1) // a stretch repeated at length, within and across documents
                d += d.left(std::uniform_int_distribution<int>(0, int(d.size()))(random)).repeated(3);
        }
        CountOptions options;
        options.lengths = lengthSets[std::size_t(round) % lengthSets.size()];
        options.minimumFrequency = std::uint32_t(1 + round % 3);
        options.ranges = round % 2 == 0;
        options.minimumRange = options.ranges ? std::uint32_t(1 + round % 5 / 3) : 1;
        options.jobs = 1;
        const std::vector<NaiveRow> oneThread = rowsOf(countTexts(documents, options));
        ASSERT_EQ(oneThread,
            test::naiveCount(
                documents, options.lengths, options.minimumFrequency, options.ranges, options.minimumRange))
            << "round " << round;
        for (const int jobs : { 2, 3 }) {
            for (const std::uint64_t memoryLimit : { 0, 1 }) {
                options.jobs = jobs;
                options.memoryLimit = memoryLimit;
                ASSERT_EQ(rowsOf(countTexts(documents, options)), oneThread)
                    << "round " << round << ", " << jobs << " threads, memory limit " << memoryLimit;
            }
        }
    }

    // Enough different words that the vocabulary is sorted and copied on the threads too, starting
    // alike, with and without characters below the space, some outside the basic plane.
    const QString starts[] = { "w", "w\x0b", "\u00e9t\u00e9", "\U0001F600", "W" };
    std::vector<QString> documents(3);
    for (QString& d : documents) {
        for (int i = 0; i < 30000; ++i) {
            const int word = std::uniform_int_distribution<int>(0, 39999)(random);
            d += starts[word % 5] + QString::number(word / 5) + (i % 17 == 16 ? u'\r' : u' ');
        }
    }
    documents.push_back(documents[0].left(50000));
    CountOptions options;
    options.lengths = { 1, 2, 3 };
    options.ranges = true;
    const std::vector<NaiveRow> expected = test::naiveCount(documents, options.lengths, 2, true);
    for (const int jobs : { 1, 2, 3 }) {
        options.jobs = jobs;
        EXPECT_EQ(rowsOf(countTexts(documents, options)), expected) << jobs << " threads";
    }
    EXPECT_TRUE(QDir(temporary.path()).isEmpty()) << "temporary files left behind";
}

TEST(SuffixArray, SortsLikeAPlainSort)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const std::uint32_t upper
            = std::uniform_int_distribution<std::uint32_t>(0, round % 5 == 0 ? 1 : 6)(random);
        std::vector<std::uint32_t> text(std::uniform_int_distribution<std::size_t>(0, 400)(random));
        for (std::uint32_t& v : text)
            v = std::uniform_int_distribution<std::uint32_t>(0, upper)(random);
        if (round % 4 == 0) { // periodic texts make the deepest recursion
            const std::size_t period = 1 + std::size_t(round) % 9;
            for (std::size_t i = period; i < text.size(); ++i)
                text[i] = text[i - period];
        }
        std::vector<std::int32_t> expected(text.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::sort(expected.begin(), expected.end(), [&](std::int32_t a, std::int32_t b) {
            return std::lexicographical_compare(text.begin() + a, text.end(), text.begin() + b, text.end());
        });
        const std::vector<std::uint32_t> original = text;
        const std::vector<std::int32_t> sa = buildSuffixArray(text, upper);
        ASSERT_EQ(sa, expected) << "round " << round;
        ASSERT_EQ(text, original) << "round " << round;

        // The shared prefix of neighbours stops at the first 0.
        const std::vector<std::int32_t> plcp = buildPermutedLcp(text, sa);
        for (std::size_t i = 1; i < sa.size(); ++i) {
            std::int32_t l = 0;
            while (std::size_t(sa[i] + l) < text.size() && std::size_t(sa[i - 1] + l) < text.size()
                && text[sa[i] + l] == text[sa[i - 1] + l] && text[sa[i] + l] != 0)
                ++l;
            ASSERT_EQ(plcp[sa[i]], l) << "round " << round << " rank " << i;
        }
    }
}

} // namespace
} // namespace lexomira
