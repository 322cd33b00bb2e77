#include "counting/SharedPassages.h"

#include "counting/DocumentSpans.h"
#include "counting/SuffixArray.h"
#include "counting/Vocabulary.h"

#include <algorithm>
#include <numeric>

namespace lexomira {
namespace {

// What the occurrences of an interval have in common, merged leaf by leaf and child by child.
struct Occurrences {
    static constexpr std::uint32_t none = UINT32_MAX; // nothing merged yet
    static constexpr std::uint32_t several = UINT32_MAX - 1; // the occurrences differ

    std::uint32_t wordBefore = none; // the word before every occurrence (0: a paragraph start)
    std::uint32_t document = none; // the document of every occurrence

    void merge(const Occurrences& other)
    {
        wordBefore = combine(wordBefore, other.wordBefore);
        document = combine(document, other.document);
    }
    // Left-maximal: the words before the occurrences differ, or one is at a paragraph's start.
    bool leftMaximal() const { return wordBefore == several || wordBefore == 0; }
    bool inSeveralDocuments() const { return document == several; }

private:
    static std::uint32_t combine(std::uint32_t a, std::uint32_t b)
    {
        if (a == none)
            return b;
        if (b == none)
            return a;
        return a == b ? a : several;
    }
};

struct Interval {
    std::int32_t depth; // words the suffixes share
    std::int32_t lb; // first suffix in the array
    Occurrences occurrences;
};

} // namespace

SharedPassages findSharedPassages(std::span<std::uint32_t> tokens, const Vocabulary& vocabulary,
    const DocumentSpans& documents, std::uint32_t minimumWords)
{
    SharedPassages passages;
    const auto n = std::int32_t(tokens.size());
    if (n == 0 || documents.size() < 2)
        return passages;
    minimumWords = std::max<std::uint32_t>(minimumWords, 1);
    const std::vector<std::int32_t> sa = buildSuffixArray(tokens, std::uint32_t(vocabulary.size()));
    const std::vector<std::int32_t> plcp = buildPermutedLcp(tokens, sa);
    const auto lcpAt = [&](std::int32_t i) { return i > 0 && i < n ? plcp[sa[i]] : 0; };
    const auto leaf = [&](std::int32_t i) {
        const std::int32_t p = sa[i];
        // A paragraph's start has no word before it: 0, like the paragraph end before it.
        return Occurrences { p > 0 ? tokens[p - 1] : 0,
            std::uint32_t(documents.documentAt(std::uint32_t(p))) };
    };

    RangeCounter rangeCounter(documents);
    // Bottom-up walk over the intervals of suffixes sharing a prefix (Abouelhoda, Kurtz and Ohlebusch).
    // Merging is idempotent, so a leaf or child merged twice into an interval changes nothing.
    std::vector<Interval> stack { { 0, 0, {} } };
    // The suffixes' places are in suffix order, scattered over the text: what the walk reads of each
    // (its common prefix length and the word before it) is fetched a few steps ahead.
    constexpr std::int32_t ahead = 16;
    for (std::int32_t i = 1; i <= n; ++i) {
        if (i + ahead < n) {
            const std::int32_t p = sa[i + ahead];
            __builtin_prefetch(plcp.data() + p);
            __builtin_prefetch(tokens.data() + std::max(p - 1, 0));
        }
        const std::int32_t lcp = lcpAt(i);
        const Occurrences previous = leaf(i - 1);
        stack.back().occurrences.merge(previous);
        std::int32_t lb = i - 1;
        Occurrences child = previous;
        while (lcp < stack.back().depth) {
            const Interval top = stack.back();
            stack.pop_back();
            if (std::uint32_t(top.depth) >= minimumWords && top.occurrences.leftMaximal()
                && top.occurrences.inSeveralDocuments()) {
                const std::span<const std::int32_t> places(sa.data() + top.lb, std::size_t(i - top.lb));
                passages.rows.push_back(
                    { std::uint32_t(sa[top.lb]), std::uint32_t(places.size()), std::uint32_t(top.depth) });
                passages.ranges.push_back(rangeCounter.distinctDocuments(places));
            }
            stack.back().occurrences.merge(top.occurrences);
            lb = top.lb;
            child = top.occurrences;
        }
        if (lcp > stack.back().depth) {
            child.merge(previous);
            stack.push_back({ lcp, lb, child });
        }
    }

    // Longest first, then most frequent, then in phrase order.
    std::vector<std::uint32_t> order(passages.rows.size());
    std::iota(order.begin(), order.end(), 0U);
    const std::span<const std::uint32_t> words(tokens.data(), tokens.size());
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const PhraseRow& ra = passages.rows[a];
        const PhraseRow& rb = passages.rows[b];
        if (ra.words != rb.words)
            return ra.words > rb.words;
        if (ra.frequency != rb.frequency)
            return ra.frequency > rb.frequency;
        return phraseLess(words, vocabulary, ra, rb);
    });
    SharedPassages sorted;
    sorted.rows.reserve(order.size());
    sorted.ranges.reserve(order.size());
    for (const std::uint32_t k : order) {
        sorted.rows.push_back(passages.rows[k]);
        sorted.ranges.push_back(passages.ranges[k]);
    }
    return sorted;
}

std::uint64_t sharedPassagesScratchBytes(std::size_t words)
{
    return std::uint64_t(words) * 2 * sizeof(std::int32_t);
}

} // namespace lexomira
