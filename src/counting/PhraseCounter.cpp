#include "counting/PhraseCounter.h"

#include "counting/DocumentSpans.h"
#include "counting/HugePages.h"
#include "counting/RowMerge.h"
#include "counting/SuffixArray.h"
#include "counting/Vocabulary.h"
#include "counting/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

namespace lexomira {
namespace {

// A row as it leaves the suffix array: `rank` is the first suffix of its interval, so rows of equal
// frequency sort by (rank, words) in the order of their word numbers.
struct Candidate {
    std::uint32_t frequency;
    std::uint32_t rank;
    std::uint32_t position;
    std::uint16_t words;
    bool hasInnerControl = false; // some word of the phrase holds a character below the space inside

    PhraseRow row() const { return { position, frequency, words }; }
};

// A candidate with the number of documents its phrase occurs in, kept apart from Candidate so that a
// count without ranges carries no extra bytes per row.
struct RangedCandidate {
    Candidate candidate;
    std::uint32_t range;
};

class RowCollector {
public:
    // With documents, each row also gets its range.
    RowCollector(std::span<const std::uint32_t> tokens, std::vector<int> lengths,
        std::uint32_t minimumFrequency, const DocumentSpans* documents, FirstWords firstWords)
        : m_tokens(tokens)
        , m_lengths(std::move(lengths))
        , m_minimumFrequency(minimumFrequency)
        , m_firstWords(firstWords)
    {
        std::sort(m_lengths.begin(), m_lengths.end());
        m_lengths.erase(std::unique(m_lengths.begin(), m_lengths.end()), m_lengths.end());
        if (documents)
            m_rangeCounter.emplace(*documents);
    }

    // The phrases at places (the first being suffix `rank`) of lengths in (shorter, longer] occur once
    // at each place.
    template <typename Place>
    void add(std::int32_t rank, std::span<const Place> places, std::int32_t shorter, std::int32_t longer)
    {
        const auto count = std::uint32_t(places.size());
        const auto first = std::size_t(places[0]);
        if (count < m_minimumFrequency || !m_firstWords.contains(m_tokens[first]))
            return;
        if (m_firstWords.limitsSecondWord()
            && (first + 1 >= m_tokens.size() || !m_firstWords.containsSecond(m_tokens[first + 1])))
            return;
        auto it = std::upper_bound(m_lengths.begin(), m_lengths.end(), shorter);
        if (it == m_lengths.end() || *it > longer)
            return;
        const auto position = std::uint32_t(places[0]);
        if (!m_rangeCounter) {
            for (; it != m_lengths.end() && *it <= longer; ++it)
                m_rows.push_back({ count, std::uint32_t(rank), position, std::uint16_t(*it), false });
            return;
        }
        // The range depends on the places alone, so it is the same for every length of the group.
        const std::uint32_t range = m_rangeCounter->distinctDocuments(places);
        for (; it != m_lengths.end() && *it <= longer; ++it)
            m_ranged.push_back(
                { { count, std::uint32_t(rank), position, std::uint16_t(*it), false }, range });
    }

    bool hasRanges() const { return m_rangeCounter.has_value(); }
    std::vector<Candidate>& rows() { return m_rows; }
    std::vector<RangedCandidate>& rangedRows() { return m_ranged; }
    // Gives back the rows and their storage, for a count that starts again.
    void clear()
    {
        releaseStorage(m_rows);
        releaseStorage(m_ranged);
    }
    int longest() const { return m_lengths.empty() ? 0 : m_lengths.back(); }
    const std::vector<int>& lengths() const { return m_lengths; }
    std::uint32_t minimumFrequency() const { return m_minimumFrequency; }
    FirstWords firstWords() const { return m_firstWords; }

private:
    std::span<const std::uint32_t> m_tokens;
    std::vector<int> m_lengths;
    std::uint32_t m_minimumFrequency;
    FirstWords m_firstWords;
    std::vector<Candidate> m_rows;
    std::vector<RangedCandidate> m_ranged;
    std::optional<RangeCounter> m_rangeCounter;
};

// The work the partial sort may do before the suffix array takes over, shared by the partial sorts of
// ranges of first words that run at once: each adds its work in batches, so that they seldom meet.
class WorkAllowance {
public:
    WorkAllowance(std::size_t budget, std::size_t spent)
        : m_budget(budget)
        , m_spent(spent)
    {
    }

    // Adds `units` to a caller's `unadded` work; whether all work so far is still within the budget.
    bool spend(std::size_t& unadded, std::size_t units)
    {
        unadded += units;
        if (unadded < batch)
            return m_spent.load(std::memory_order_relaxed) + unadded <= m_budget;
        const std::size_t spent = m_spent.fetch_add(unadded, std::memory_order_relaxed) + unadded;
        unadded = 0;
        return spent <= m_budget;
    }
    void add(std::size_t& unadded)
    {
        m_spent.fetch_add(unadded, std::memory_order_relaxed);
        unadded = 0;
    }

private:
    static constexpr std::size_t batch = std::size_t { 1 } << 16;
    const std::size_t m_budget;
    std::atomic<std::size_t> m_spent;
};

// Words from `position` to the next paragraph end, for every position.
std::vector<std::int32_t> wordsToParagraphEnd(std::span<const std::uint32_t> tokens)
{
    std::vector<std::int32_t> remaining(tokens.size());
    std::int32_t run = 0;
    for (std::size_t i = tokens.size(); i-- > 0;) {
        run = tokens[i] == 0 ? 0 : run + 1;
        remaining[i] = run;
    }
    return remaining;
}

// Every repeated phrase from the suffix array and its longest-common-prefix array: linear in the
// number of words whatever the lengths and however much the text repeats itself.
void countWithSuffixArray(
    std::span<std::uint32_t> tokens, std::size_t vocabularySize, RowCollector& collector)
{
    const auto n = std::int32_t(tokens.size());
    const std::vector<std::int32_t> sa = buildSuffixArray(tokens, std::uint32_t(vocabularySize));
    const std::vector<std::int32_t> plcp = buildPermutedLcp(tokens, sa);
    const auto lcpAt = [&](std::int32_t i) { return i > 0 && i < n ? plcp[sa[i]] : 0; };

    // Bottom-up walk over the intervals of equal prefixes: an interval [lb, i) whose suffixes share
    // `depth` words, inside a parent sharing fewer, is one phrase for each length in between.
    struct Open {
        std::int32_t depth;
        std::int32_t lb;
    };
    std::vector<Open> stack { { 0, 0 } };
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t lcp = lcpAt(i);
        std::int32_t lb = i - 1;
        while (lcp < stack.back().depth) {
            const Open top = stack.back();
            stack.pop_back();
            const std::int32_t parent = std::max(lcp, stack.back().depth);
            collector.add(top.lb, std::span<const std::int32_t>(sa.data() + top.lb, std::size_t(i - top.lb)),
                parent, top.depth);
            lb = top.lb;
        }
        if (lcp > stack.back().depth)
            stack.push_back({ lcp, lb });
    }

    if (collector.minimumFrequency() <= 1) {
        // Phrases met once: each suffix's own words beyond what it shares with its neighbours.
        const std::vector<std::int32_t> remaining = wordsToParagraphEnd(tokens);
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t shared = std::max(lcpAt(i), lcpAt(i + 1));
            collector.add(i, std::span<const std::int32_t>(sa.data() + i, 1), shared, remaining[sa[i]]);
        }
    }
}

// Sorts the places of words only as deep as the longest length asked for, and only within groups
// that can still reach the minimum frequency. On ordinary text most groups end after two or three
// words, which makes this much cheaper than a full suffix array. Gives up (returning false, rows
// unusable) once the work of all partial sorts sharing the allowance passes its budget of place
// visits, as it would on text that repeats itself at length. Every paragraph must end with 0.
// wordCounts, when given, holds countWordPlaces(tokens); else they are counted here.
bool countWithPartialSort(std::span<const std::uint32_t> tokens, std::size_t vocabularySize,
    RowCollector& collector, WorkAllowance& allowance, const std::vector<std::uint32_t>* wordCounts = nullptr)
{
    const std::size_t n = tokens.size();
    if (n == 0)
        return true;
    if (tokens[n - 1] != 0)
        return false;
    const std::uint32_t minimum = collector.minimumFrequency();
    const int longest = collector.longest();

    // Places whose word is met often enough, sorted by (first word, second word) in two stable
    // counting passes; a paragraph end (0) sorts first.
    std::vector<std::uint32_t> ownCounts;
    if (wordCounts == nullptr)
        ownCounts = countWordPlaces(tokens, vocabularySize);
    const std::vector<std::uint32_t>& count = wordCounts != nullptr ? *wordCounts : ownCounts;
    std::vector<std::uint32_t> starts(vocabularySize + 2, 0);
    using Places = std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>>;
    const auto countingSort = [&](const Places& from, Places& to, std::size_t offset) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const std::uint32_t place : from)
            ++starts[tokens[place + offset] + 1];
        for (std::size_t w = 1; w < starts.size(); ++w)
            starts[w] += starts[w - 1];
        to.resize(from.size());
        for (const std::uint32_t place : from)
            to[starts[tokens[place + offset]]++] = place;
    };
    // Only the places whose word starts a phrase the collector keeps.
    const FirstWords firstWords = collector.firstWords();
    std::size_t kept = 0;
    for (std::uint32_t word = std::max<std::uint32_t>(firstWords.first, 1);
         word <= firstWords.last && word <= vocabularySize; ++word)
        kept += count[word] >= minimum ? count[word] : 0;
    // Without a branch per place, which would go either way at random where the range splits the words:
    // every place is written, and the next overwrites it unless it is kept.
    Places places(kept + 1), sorted;
    if (firstWords.limitsSecondWord()) {
        // One word's places, of some second words only.
        places.clear();
        if (count[firstWords.first] >= minimum) {
            for (std::size_t i = 0; i + 1 < n; ++i) {
                if (tokens[i] == firstWords.first && firstWords.containsSecond(tokens[i + 1]))
                    places.push_back(std::uint32_t(i));
            }
        }
        kept = places.size();
    } else if (kept > 0) {
        const std::uint32_t low = std::max<std::uint32_t>(firstWords.first, 1);
        const std::uint32_t width = firstWords.last - low; // words above low that are kept, at most
        std::uint32_t* out = places.data();
        std::size_t k = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t word = tokens[i];
            out[k] = std::uint32_t(i);
            k += std::size_t(word - low <= width) & std::size_t(count[word] >= minimum);
        }
    }
    places.resize(kept);
    releaseStorage(ownCounts);
    countingSort(places, sorted, 1);
    countingSort(sorted, places, 0);
    releaseStorage(sorted);
    releaseStorage(starts);

    struct Group {
        std::uint32_t lo, hi;
        std::int32_t depth; // words every place of the group shares
    };
    std::vector<Group> pending;
    // Pushes the runs of equal word at `depth` (not paragraph ends) within [lo, hi) as groups of depth + 1.
    const auto pushRuns = [&](std::uint32_t lo, std::uint32_t hi, std::int32_t depth) {
        for (std::uint32_t a = lo; a < hi;) {
            const std::uint32_t word = tokens[places[a] + std::size_t(depth)];
            std::uint32_t b = a + 1;
            while (b < hi && tokens[places[b] + std::size_t(depth)] == word)
                ++b;
            if (word != 0 && b - a >= minimum)
                pending.push_back({ a, b, depth + 1 });
            a = b;
        }
    };
    pushRuns(0, std::uint32_t(places.size()), 0);

    std::size_t unadded = 0;
    std::vector<std::uint64_t> keyed;
    while (!pending.empty()) {
        const Group g = pending.back();
        pending.pop_back();
        collector.add(std::int32_t(g.lo), std::span<const std::uint32_t>(places.data() + g.lo, g.hi - g.lo),
            g.depth - 1, g.depth);
        if (g.depth >= longest)
            continue;
        if (!allowance.spend(unadded, g.hi - g.lo))
            return false;
        // Within the group the places are in order of their first `depth` words; order them by the
        // next word, keeping place order among equals.
        if (g.depth >= 2) {
            keyed.clear();
            for (std::uint32_t k = g.lo; k < g.hi; ++k)
                keyed.push_back(std::uint64_t(tokens[places[k] + std::size_t(g.depth)]) << 32 | places[k]);
            std::sort(keyed.begin(), keyed.end());
            for (std::uint32_t k = g.lo; k < g.hi; ++k)
                places[k] = std::uint32_t(keyed[k - g.lo]);
        }
        pushRuns(g.lo, g.hi, g.depth);
    }
    allowance.add(unadded);
    return true;
}

const Candidate& candidateOf(const Candidate& c)
{
    return c;
}
Candidate& candidateOf(Candidate& c)
{
    return c;
}
const Candidate& candidateOf(const RangedCandidate& c)
{
    return c.candidate;
}
Candidate& candidateOf(RangedCandidate& c)
{
    return c.candidate;
}

// Sorts the candidates for the results list (see countRepeatedPhrases).
template <typename Item>
void sortForList(
    std::vector<Item>& items, std::span<const std::uint32_t> tokens, const Vocabulary& vocabulary)
{
    if (!vocabulary.anyInnerControl()) {
        std::sort(items.begin(), items.end(), [&](const Item& x, const Item& y) {
            const Candidate& a = candidateOf(x);
            const Candidate& b = candidateOf(y);
            if (a.frequency != b.frequency)
                return a.frequency < b.frequency;
            return a.rank != b.rank ? a.rank < b.rank : a.words < b.words;
        });
        return;
    }
    // Word order and phrase order can only differ between phrases one of which holds such a word.
    for (Item& item : items) {
        Candidate& c = candidateOf(item);
        for (std::uint16_t k = 0; k < c.words && !c.hasInnerControl; ++k)
            c.hasInnerControl = vocabulary.hasInnerControl(tokens[c.position + k]);
    }
    std::sort(items.begin(), items.end(), [&](const Item& x, const Item& y) {
        const Candidate& a = candidateOf(x);
        const Candidate& b = candidateOf(y);
        if (a.frequency != b.frequency)
            return a.frequency < b.frequency;
        if (!a.hasInnerControl && !b.hasInnerControl)
            return a.rank != b.rank ? a.rank < b.rank : a.words < b.words;
        return phraseLess(tokens, vocabulary, a.row(), b.row());
    });
}

// Sorts a collector's rows for the results list.
void sortCollected(
    RowCollector& collector, std::span<const std::uint32_t> tokens, const Vocabulary& vocabulary)
{
    if (collector.hasRanges())
        sortForList(collector.rangedRows(), tokens, vocabulary);
    else
        sortForList(collector.rows(), tokens, vocabulary);
}

// A collector's sorted rows: the rows of one range of first words, for mergeRowsOfRanges.
template <typename Item> class SortedRows {
public:
    explicit SortedRows(const std::vector<Item>& items)
        : m_items(&items)
    {
    }
    bool atEnd() const { return m_next == m_items->size(); }
    PhraseRow row() const { return candidateOf((*m_items)[m_next]).row(); }
    const Item& current() const { return (*m_items)[m_next]; }
    void advance() { ++m_next; }

private:
    const std::vector<Item>* m_items;
    std::size_t m_next = 0;
};

// The sorted rows of collectors over consecutive ranges of first words, merged into the rows (and
// with ranges, their ranges) of one count.
std::vector<PhraseRow> mergeCollected(std::vector<RowCollector>& collectors,
    std::span<const std::uint32_t> tokens, const Vocabulary& vocabulary, std::vector<std::uint32_t>* ranges)
{
    const bool ranged = collectors.front().hasRanges();
    std::size_t total = 0;
    for (RowCollector& collector : collectors)
        total += ranged ? collector.rangedRows().size() : collector.rows().size();
    std::vector<PhraseRow> rows;
    reserveLarge(rows, total);
    if (!ranged) {
        std::vector<SortedRows<Candidate>> sources;
        for (RowCollector& collector : collectors)
            sources.emplace_back(collector.rows());
        mergeRowsOfRanges(sources, tokens, vocabulary,
            [&](const SortedRows<Candidate>& source) { rows.push_back(source.row()); });
        return rows;
    }
    std::vector<SortedRows<RangedCandidate>> sources;
    for (RowCollector& collector : collectors)
        sources.emplace_back(collector.rangedRows());
    if (ranges) {
        ranges->clear();
        reserveLarge(*ranges, total);
    }
    mergeRowsOfRanges(sources, tokens, vocabulary, [&](const SortedRows<RangedCandidate>& source) {
        rows.push_back(source.row());
        if (ranges)
            ranges->push_back(source.current().range);
    });
    return rows;
}

// Ranges of first words that together make up firstWords, each with about an equal share of the places
// that start a phrase (of words met at least `minimum` times); at most `pieces` of them.
std::vector<FirstWords> splitFirstWords(const std::vector<std::uint32_t>& wordCounts, std::uint32_t minimum,
    FirstWords firstWords, std::size_t pieces)
{
    const std::uint32_t first = std::max<std::uint32_t>(firstWords.first, 1);
    const auto last = std::uint32_t(std::min<std::size_t>(firstWords.last, wordCounts.size() - 2));
    const auto placesOf
        = [&](std::uint32_t word) { return wordCounts[word] >= minimum ? wordCounts[word] : 0; };
    std::uint64_t total = 0;
    for (std::uint32_t word = first; word <= last; ++word)
        total += placesOf(word);
    if (total == 0 || pieces <= 1 || firstWords.limitsSecondWord())
        return { firstWords };
    std::vector<FirstWords> split;
    std::uint64_t seen = 0;
    std::uint32_t start = firstWords.first;
    for (std::uint32_t word = first; word < last && split.size() + 1 < pieces; ++word) {
        seen += placesOf(word);
        if (seen * pieces >= total * (split.size() + 1)) {
            split.push_back({ start, word });
            start = word + 1;
        }
    }
    split.push_back({ start, firstWords.last });
    return split;
}

// Ranges of first words per thread: more than one, so that a thread that finishes early takes on
// another range while the others are still at theirs. Each range reads all words once, so however
// many threads are asked for, a count takes no more ranges than mostRanges; and a count limited to
// some first words (one of many passes) takes one range per thread, since its share of the work is
// small against that reading.
constexpr std::size_t rangesPerThread = 2;
constexpr std::size_t mostRanges = 64;

// The partial sort on threads (see countRepeatedPhrases); nothing when it gives up.
std::optional<std::vector<PhraseRow>> countOnThreads(std::span<const std::uint32_t> tokens,
    const Vocabulary& vocabulary, const RowCollector& whole, const DocumentSpans* documents,
    std::vector<std::uint32_t>* ranges, const std::function<bool()>& sortingStarts, WorkAllowance& allowance,
    std::size_t threads, const std::vector<std::uint32_t>* wordPlaces, const CountingWatch* watch)
{
    std::vector<std::uint32_t> ownCounts;
    if (wordPlaces == nullptr)
        ownCounts = countWordPlaces(tokens, vocabulary.size(), threads);
    const std::vector<std::uint32_t>& wordCounts = wordPlaces != nullptr ? *wordPlaces : ownCounts;
    const bool allFirstWords = whole.firstWords().first <= 1 && whole.firstWords().last >= vocabulary.size();
    const std::vector<FirstWords> pieces = splitFirstWords(wordCounts, whole.minimumFrequency(),
        whole.firstWords(), allFirstWords ? std::min(threads * rangesPerThread, mostRanges) : threads);
    std::vector<RowCollector> collectors;
    collectors.reserve(pieces.size());
    for (const FirstWords& piece : pieces)
        collectors.emplace_back(tokens, whole.lengths(), whole.minimumFrequency(), documents, piece);

    const std::size_t workers = std::min(threads, collectors.size());
    std::atomic<std::size_t> next { 0 };
    std::atomic<bool> gaveUp { false };
    std::atomic<bool> stopped { false };
    std::mutex reportMutex;
    std::size_t done = 0;
    // Between ranges: whether to stop, and how far the phase has come.
    const auto rangeDone = [&](bool sorting) {
        if (watch == nullptr)
            return;
        std::lock_guard lock(reportMutex);
        ++done;
        if (watch->progress)
            watch->progress(sorting, done, collectors.size());
        if (watch->stopped && watch->stopped())
            stopped = true;
    };
    runOnThreads(workers, [&](std::size_t) {
        for (std::size_t i = next++; i < collectors.size() && !gaveUp && !stopped; i = next++) {
            if (!countWithPartialSort(tokens, vocabulary.size(), collectors[i], allowance, &wordCounts))
                gaveUp = true;
            rangeDone(false);
        }
    });
    if (stopped)
        return std::vector<PhraseRow> {};
    if (gaveUp)
        return std::nullopt;
    releaseStorage(ownCounts);

    if (sortingStarts && sortingStarts())
        return std::vector<PhraseRow> {};
    next = 0;
    done = 0;
    runOnThreads(workers, [&](std::size_t) {
        for (std::size_t i = next++; i < collectors.size() && !stopped; i = next++) {
            sortCollected(collectors[i], tokens, vocabulary);
            rangeDone(true);
        }
    });
    if (stopped)
        return std::vector<PhraseRow> {};
    return mergeCollected(collectors, tokens, vocabulary, ranges);
}

} // namespace

std::vector<std::uint32_t> countWordPlaces(
    std::span<const std::uint32_t> tokens, std::size_t vocabularySize, std::size_t threads)
{
    std::vector<std::uint32_t> count(vocabularySize + 2, 0);
    // Each thread tallies a slice in a table of its own: worth it only where the tokens outnumber the
    // table well.
    const std::size_t parts = std::min(
        threads, std::max<std::size_t>(tokens.size() / (8 * (vocabularySize + 2) + (1U << 16)), 1));
    if (parts <= 1) {
        for (const std::uint32_t word : tokens)
            ++count[word];
        return count;
    }
    std::vector<std::vector<std::uint32_t>> partCounts(parts - 1);
    runOnThreads(parts, [&](std::size_t part) {
        std::vector<std::uint32_t>& tally = part == 0 ? count : partCounts[part - 1];
        if (part > 0)
            tally.assign(vocabularySize + 2, 0);
        const std::size_t end = sliceStart(tokens.size(), parts, part + 1);
        for (std::size_t i = sliceStart(tokens.size(), parts, part); i < end; ++i)
            ++tally[tokens[i]];
    });
    for (const std::vector<std::uint32_t>& tally : partCounts) {
        for (std::size_t word = 0; word < count.size(); ++word)
            count[word] += tally[word];
    }
    return count;
}

std::uint64_t countingScratchBytes(std::size_t vocabularySize, std::size_t threads)
{
    // Besides the tables, each thread's two arrays of places may each take up to a huge page more than
    // they hold.
    const std::uint64_t perThread
        = (vocabularySize + 2) * sizeof(std::uint32_t) + 2 * (std::uint64_t(2) << 20);
    return (vocabularySize + 2) * sizeof(std::uint32_t) + std::max<std::size_t>(threads, 1) * perThread;
}

double placesHeldAtOnce(std::size_t threads)
{
    return threads <= 1 ? 1.0 : double(threads) / double(std::min(threads * rangesPerThread, mostRanges));
}

std::vector<PhraseRow> countRepeatedPhrases(std::span<std::uint32_t> tokens, const Vocabulary& vocabulary,
    std::vector<int> lengths, std::uint32_t minimumFrequency, CountingMethod method,
    const DocumentSpans* documents, std::vector<std::uint32_t>* ranges,
    const std::function<bool()>& sortingStarts, FirstWords firstWords, std::size_t threads,
    const std::vector<std::uint32_t>* wordPlaces, const CountingWatch* watch)
{
    RowCollector collector(tokens, std::move(lengths), std::max<std::uint32_t>(minimumFrequency, 1),
        ranges ? documents : nullptr, firstWords);
    if (collector.longest() == 0 || tokens.empty())
        return {};
    // The partial sort may spend up to eight visits per word before the suffix array takes over.
    const std::size_t budget = method == CountingMethod::SuffixArray ? 0
        : method == CountingMethod::PartialSort                      ? SIZE_MAX
                                                                     : 8 * tokens.size() + (1U << 20);
    WorkAllowance allowance(budget, 2 * tokens.size());
    if (threads > 1 && method != CountingMethod::SuffixArray) {
        std::optional<std::vector<PhraseRow>> rows = countOnThreads(tokens, vocabulary, collector,
            ranges ? documents : nullptr, ranges, sortingStarts, allowance, threads, wordPlaces, watch);
        if (rows)
            return std::move(*rows);
        // The suffix array takes over on this thread, and cannot say how far it is.
        if (watch && watch->progress)
            watch->progress(false, 0, 0);
        countWithSuffixArray(tokens, vocabulary.size(), collector);
    } else if (!countWithPartialSort(tokens, vocabulary.size(), collector, allowance, wordPlaces)) {
        collector.clear();
        countWithSuffixArray(tokens, vocabulary.size(), collector);
    }

    if (sortingStarts && sortingStarts())
        return {};
    sortCollected(collector, tokens, vocabulary);
    std::vector<PhraseRow> rows;
    if (!collector.hasRanges()) {
        rows.reserve(collector.rows().size());
        for (const Candidate& c : collector.rows())
            rows.push_back(c.row());
        return rows;
    }
    const std::vector<RangedCandidate>& candidates = collector.rangedRows();
    rows.reserve(candidates.size());
    if (ranges) {
        ranges->clear();
        ranges->reserve(candidates.size());
    }
    for (const RangedCandidate& c : candidates) {
        rows.push_back(c.candidate.row());
        if (ranges)
            ranges->push_back(c.range);
    }
    return rows;
}

} // namespace lexomira
