// Counts the phrases of a word sequence for any set of lengths at once and sorts the rows.
// The sequence holds word numbers (1..vocabulary size, in word order) with 0 after every paragraph.
#pragma once

#include "counting/PhraseTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace lexomira {

class DocumentSpans;
class Vocabulary;

enum class CountingMethod {
    Automatic, // the partial sort, or the suffix array where the text repeats itself at length
    SuffixArray, // always the suffix array
    PartialSort, // always the partial sort (however long it takes)
};

// A contiguous range of word numbers [first, last]: a count limited to it lists only the phrases whose
// first word lies in it. The rows of such counts over consecutive ranges, merged by frequency, are the
// rows of one count over all words, since word numbers follow word order.
// A count of one first word (first == last) may also be limited to a range of second words
// [secondFirst, secondLast], for a word whose phrases alone are too many for one pass: it lists only
// the phrases of two words or more whose second word lies there, and never the word alone.
struct FirstWords {
    std::uint32_t first = 0;
    std::uint32_t last = UINT32_MAX;
    std::uint32_t secondFirst = 0;
    std::uint32_t secondLast = UINT32_MAX;
    bool contains(std::uint32_t word) const { return word >= first && word <= last; }
    bool limitsSecondWord() const { return secondFirst > 0 || secondLast < UINT32_MAX; }
    bool containsSecond(std::uint32_t word) const { return word >= secondFirst && word <= secondLast; }
};

// Lets a long count be followed and stopped from another thread: the counters on threads call it between
// ranges of first words.
struct CountingWatch {
    // Polled between ranges of first words; true ends the count with no rows.
    std::function<bool()> stopped;
    // After each range of first words counted (sorting false) and sorted (sorting true): how many of
    // the count's ranges are done; 0 of 0 when the count goes on in a way that cannot tell how far it
    // is. Called from the counting threads, one call at a time.
    std::function<void(bool sorting, std::size_t done, std::size_t ranges)> progress;
};

// Rows for every phrase of a length in `lengths` met at least minimumFrequency times, sorted for the
// results list: frequency ascending, then the joined phrase in UTF-16 code-unit order.
// The tokens are used as scratch space and hold their values again on return.
// With documents (where each lies in tokens) and ranges, ranges receives for each row the number of
// documents its phrase occurs in; without, no range is counted and the count costs nothing more.
// sortingStarts, when given, is called once the phrases are counted and before they are sorted;
// true stops with no rows.
// With threads above 1 the partial sort splits the first words into ranges of about equal numbers of
// places, counts and sorts each range on one of that many threads and merges their rows; the suffix
// array, where it takes over, runs on the calling thread alone. The rows are the same either way.
// wordPlaces, when given, is countWordPlaces(tokens), where numbers below minimumFrequency may read 0:
// counts over many ranges of first words then count the places of each word once.
// watch, when given, follows the count on threads and may stop it.
std::vector<PhraseRow> countRepeatedPhrases(std::span<std::uint32_t> tokens, const Vocabulary& vocabulary,
    std::vector<int> lengths, std::uint32_t minimumFrequency,
    CountingMethod method = CountingMethod::Automatic, const DocumentSpans* documents = nullptr,
    std::vector<std::uint32_t>* ranges = nullptr, const std::function<bool()>& sortingStarts = {},
    FirstWords firstWords = {}, std::size_t threads = 1,
    const std::vector<std::uint32_t>* wordPlaces = nullptr, const CountingWatch* watch = nullptr);

// The number of places of each word number in tokens (index 0: paragraph ends), with room for
// vocabularySize + 2 numbers; counted on up to `threads` threads.
std::vector<std::uint32_t> countWordPlaces(
    std::span<const std::uint32_t> tokens, std::size_t vocabularySize, std::size_t threads = 1);

// What a count on `threads` threads holds beside its places and rows, at most: its tables of a number
// per word (one shared, one per thread) and what its arrays of places take beyond their size.
std::uint64_t countingScratchBytes(std::size_t vocabularySize, std::size_t threads);

// The share of the places of a count over all first words that its arrays of places hold at once on
// `threads` threads: the ranges of first words that are counted at the same time.
double placesHeldAtOnce(std::size_t threads);

} // namespace lexomira
