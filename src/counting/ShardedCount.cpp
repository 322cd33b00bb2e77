#include "counting/ShardedCount.h"

#include "counting/HugePages.h"
#include "counting/MemoryBudget.h"
#include "counting/RowMerge.h"
#include "counting/SpillFile.h"
#include "counting/Vocabulary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace lexomira {
namespace {

// A row as a pass writes it: with its range when ranges are counted (else 0). Records are written and
// read back as they are in memory.
struct PassRow {
    PhraseRow row;
    std::uint32_t range;
};
static_assert(std::is_trivially_copyable_v<PassRow>);

// What a count holds per place of its first words: while sorting them, the places and their sorted
// copy; then the places alone, while the rows gather (the row with its sort key, with room to grow,
// then the row as listed).
constexpr double bytesPerPlaceSorting = 8;
constexpr double bytesPerPlace = 4;
constexpr double bytesPerRow = 32;
// Memory beyond the estimates: buffers, the rows of the sorting step, the allocator's slack.
constexpr std::uint64_t margin = std::uint64_t(16) << 20;
// However small the budget, a count takes no more passes than this (each pass reads all words once);
// and a pass may always take this share of the budget, even when what is held leaves less of it.
constexpr double mostPasses = 1024;
constexpr double leastPassShare = 1.0 / 32;
// The rate of rows per place the passes plan with: what was seen, and a quarter more, since the rate
// differs from one range of first words to the next; and never below leastRate.
constexpr double rateMargin = 1.25;
constexpr double leastRate = 0.01;
// The slices of first words the rate is measured on: each about 1/256 of the places.
constexpr int probeSlices = 4;
constexpr std::uint64_t probeShare = 256;

// One pass's rows, read back in order from their file a block at a time.
class PassReader {
public:
    PassReader(std::unique_ptr<SpillFile> file, std::size_t rows)
        : m_file(std::move(file))
        , m_left(rows)
    {
        refill();
    }
    bool atEnd() const { return m_next == m_block.size(); }
    const PassRow& current() const { return m_block[m_next]; }
    PhraseRow row() const { return current().row; }
    void advance()
    {
        if (++m_next == m_block.size())
            refill();
    }

private:
    static constexpr std::size_t blockRows = 4096;
    void refill()
    {
        const std::size_t count = std::min(blockRows, m_left);
        m_block.resize(count);
        m_next = 0;
        if (count > 0)
            m_file->readAt(m_offset, m_block.data(), count * sizeof(PassRow));
        m_offset += count * sizeof(PassRow);
        m_left -= count;
    }

    std::unique_ptr<SpillFile> m_file;
    std::size_t m_left;
    std::size_t m_offset = 0;
    std::vector<PassRow> m_block;
    std::size_t m_next = 0;
};

// The rows per place of a few slices of the first words spread over all of them, each about 1/256 of
// the places; nothing when the count was stopped.
std::optional<double> rowsPerPlace(std::span<std::uint32_t> tokens, const Vocabulary& vocabulary,
    const std::vector<int>& lengths, std::uint32_t minimumFrequency, CountingMethod method,
    const std::vector<std::uint32_t>& places, std::uint64_t allPlaces, std::size_t threads,
    const CountingWatch* watch)
{
    CountingWatch quiet; // the slices are not the count's progress
    if (watch)
        quiet.stopped = watch->stopped;
    const auto words = std::uint32_t(vocabulary.size());
    std::uint64_t probedPlaces = 0, probedRows = 0, seen = 0;
    std::uint32_t word = 1;
    for (int slice = 0; slice < probeSlices; ++slice) {
        const std::uint64_t at = allPlaces * std::uint64_t(2 * slice + 1) / (2 * probeSlices);
        for (; word < words && seen + places[word] <= at; ++word)
            seen += places[word];
        if (word > words)
            break;
        const std::uint32_t first = word;
        std::uint64_t slicePlaces = 0;
        for (; word <= words && slicePlaces < allPlaces / probeShare + 1; ++word)
            slicePlaces += places[word];
        seen += slicePlaces;
        const std::vector<PhraseRow> rows
            = countRepeatedPhrases(tokens, vocabulary, lengths, minimumFrequency, method, nullptr, nullptr,
                {}, FirstWords { first, word - 1 }, threads, &places, &quiet);
        if (quiet.stopped && quiet.stopped())
            return std::nullopt;
        probedRows += rows.size();
        probedPlaces += slicePlaces;
        if (word > words)
            break;
    }
    return probedPlaces > 0 ? double(probedRows) / double(probedPlaces) : 0.0;
}

// How many times each word follows `word` (index 0: a paragraph end), with room for vocabularySize + 1.
std::vector<std::uint32_t> secondWordPlaces(
    std::span<const std::uint32_t> tokens, std::uint32_t word, std::size_t vocabularySize)
{
    std::vector<std::uint32_t> count(vocabularySize + 1, 0);
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i] == word)
            ++count[tokens[i + 1]];
    }
    return count;
}

} // namespace

RowArray<PhraseRow> countWithinBudget(std::span<std::uint32_t> tokens, const Vocabulary& vocabulary,
    const std::vector<int>& lengths, std::uint32_t minimumFrequency, CountingMethod method,
    const MemoryBudget& budget, const DocumentSpans* documents, RowArray<std::uint32_t>* ranges,
    std::uint32_t minimumRange, const std::function<bool()>& sortingStarts, std::size_t threads,
    const CountingWatch* watch)
{
    const auto countAtOnce = [&]() -> RowArray<PhraseRow> {
        std::vector<std::uint32_t> rowRanges;
        std::vector<PhraseRow> rows = countRepeatedPhrases(tokens, vocabulary, lengths, minimumFrequency,
            method, documents, ranges ? &rowRanges : nullptr, sortingStarts, {}, threads, nullptr, watch);
        if (ranges)
            *ranges = std::move(rowRanges);
        return rows;
    };
    const std::size_t words = vocabulary.size();
    if (budget.bytes == 0 || tokens.empty() || words == 0)
        return countAtOnce();

    // The places each word starts: only words met often enough start a counted phrase.
    const std::uint32_t minimum = std::max<std::uint32_t>(minimumFrequency, 1);
    std::vector<std::uint32_t> places = countWordPlaces(tokens, words, threads);
    places[0] = 0;
    std::uint64_t allPlaces = 0;
    for (std::uint32_t& p : places) {
        if (p < minimum)
            p = 0;
        allPlaces += p;
    }

    returnFreedMemory(); // what the reading freed, so that it is not counted as held
    std::uint64_t held = residentMemory();
    if (held == 0)
        held = tokens.size_bytes() + words * 48;
    // The counter's own tables of a number per word, and buffers.
    const std::uint64_t perPass = countingScratchBytes(words, threads) + margin;
    const std::uint64_t room = budget.bytes > held + perPass ? budget.bytes - held - perPass : 0;

    // Rows per place: at most one per length asked for and `minimum` places, since every row has that
    // many places.
    double rate = double(std::max<std::size_t>(lengths.size(), 1)) / double(minimum);
    // The most a count over places `p` holds at once, when `atOnce` of its places are in arrays at once.
    const auto peak = [&](std::uint64_t p, double atOnce) {
        return double(p)
            * std::max(bytesPerPlaceSorting * atOnce, bytesPerPlace * atOnce + bytesPerRow * rate);
    };
    // A pass counts all its ranges of first words at once; a count over all first words only some.
    const auto cost = [&](std::uint64_t p) { return peak(p, 1); };
    const double atOnce = placesHeldAtOnce(threads);
    const auto fits = [&] { return peak(allPlaces, atOnce) <= double(room); };
    if (fits())
        return countAtOnce();
    if (room == 0 && budget.tooSmall)
        budget.tooSmall(held + perPass);
    // The real rate is far lower on varied text (a tenth of a row per place is usual) and near the most
    // only where the text repeats itself: measured on a few slices of the first words.
    const std::optional<double> probed = rowsPerPlace(
        tokens, vocabulary, lengths, minimumFrequency, method, places, allPlaces, threads, watch);
    if (!probed)
        return {};
    rate = std::max(*probed * rateMargin, leastRate);
    if (fits())
        return countAtOnce();
    const auto passRoom = [&] {
        return std::max(
            { double(room), double(budget.bytes) * leastPassShare, cost(allPlaces) / mostPasses });
    };

    // QDir::tempPath() is empty when TMPDIR names no folder.
    const QString temporary = QDir::tempPath();
    if (temporary.isEmpty())
        throw std::runtime_error("cannot count in passes: the temporary folder (TMPDIR) does not exist");
    // Named with the process number, so that the next run can remove what a killed one left.
    const QTemporaryDir folder(
        QStringLiteral("%1/lexomira-count-%2-XXXXXX").arg(temporary).arg(QCoreApplication::applicationPid()));
    if (!folder.isValid())
        throw std::runtime_error(QStringLiteral("cannot make a temporary folder for counting in passes: %1")
                                     .arg(folder.errorString())
                                     .toStdString());

    const auto wordText = [&](std::uint32_t w) {
        const std::u16string_view text = vocabulary.word(w);
        return QString::fromUtf16(text.data(), qsizetype(text.size()));
    };
    std::vector<PassReader> passes;
    std::uint64_t placesDone = 0;
    // Counts the phrases of one range of first words into a file of their own; false when stopped.
    const auto countPass = [&](FirstWords range, std::uint64_t passPlaces, double allowance,
                               const QString& from, const QString& to) {
        if (budget.pass) {
            const double left = cost(allPlaces - placesDone - passPlaces) / allowance;
            budget.pass({ passes.size() + 1, passes.size() + 1 + std::size_t(std::ceil(left)), from, to });
        }
        bool stopped = false;
        std::vector<std::uint32_t> passRanges;
        std::vector<PhraseRow> rows = countRepeatedPhrases(
            tokens, vocabulary, lengths, minimumFrequency, method, documents, ranges ? &passRanges : nullptr,
            [&] { return stopped = sortingStarts && sortingStarts(); }, range, threads, &places, watch);
        if (stopped || (watch && watch->stopped && watch->stopped()))
            return false;
        auto file = std::make_unique<SpillFile>(folder.path(), QString::number(passes.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const PassRow record { rows[i], ranges ? passRanges[i] : 0 };
            file->append(&record, sizeof record);
        }
        const std::size_t passRows = rows.size();
        releaseStorage(rows);
        releaseStorage(passRanges);
        passes.emplace_back(std::move(file), passRows);
        if (passPlaces > 0) {
            const double seen = double(passRows) / double(passPlaces);
            rate = std::max({ rate, seen * rateMargin, leastRate });
        }
        placesDone += passPlaces;
        return true;
    };
    // A phrase of one word cannot be split by its second word.
    const bool splitsWords = std::find(lengths.begin(), lengths.end(), 1) == lengths.end();
    for (std::uint32_t next = 1; next <= words;) {
        const double allowance = passRoom();
        if (splitsWords && cost(places[next]) > allowance) {
            // One word's phrases alone pass the allowance: they are counted in ranges of second words.
            const std::vector<std::uint32_t> seconds = secondWordPlaces(tokens, next, words);
            for (std::uint32_t second = 0; second <= words;) {
                std::uint32_t last = second;
                std::uint64_t passPlaces = seconds[second];
                while (last < words && cost(passPlaces + seconds[last + 1]) <= allowance)
                    passPlaces += seconds[++last];
                const QString word = wordText(next) + u' ';
                if (!countPass(FirstWords { next, next, second, last }, passPlaces, allowance,
                        word + wordText(std::max<std::uint32_t>(second, 1)),
                        word + wordText(std::max<std::uint32_t>(last, 1))))
                    return {};
                second = last + 1;
            }
            ++next;
            continue;
        }
        // The next range of first words: as many as the allowance holds at the present rate, at least one.
        std::uint32_t last = next;
        std::uint64_t passPlaces = places[next];
        while (last < words && cost(passPlaces + places[last + 1]) <= allowance)
            passPlaces += places[++last];
        if (!countPass(FirstWords { next, last }, passPlaces, allowance, wordText(next), wordText(last)))
            return {};
        next = last + 1;
    }
    releaseStorage(places);

    // The merged rows go to files too: a count that needs passes is one whose rows do not fit.
    if (budget.pass)
        budget.pass({ 0, passes.size(), {}, {} });
    SpillFile rowFile(folder.path(), QStringLiteral("rows"));
    SpillFile rangeFile(folder.path(), QStringLiteral("ranges"));
    std::size_t kept = 0;
    mergeRowsOfRanges(passes, tokens, vocabulary, [&](const PassReader& reader) {
        const PassRow& record = reader.current();
        if (ranges && record.range < minimumRange)
            return;
        rowFile.append(&record.row, sizeof record.row);
        if (ranges)
            rangeFile.append(&record.range, sizeof record.range);
        ++kept;
    });
    passes.clear();
    if (ranges)
        *ranges = RowArray<std::uint32_t>(rangeFile.map(), kept);
    return RowArray<PhraseRow>(rowFile.map(), kept);
}

} // namespace lexomira
