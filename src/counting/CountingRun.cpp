/*
 * Reads the listed documents on worker threads and turns each into word numbers in one shared
 * sequence. It then renumbers the words in word order and builds a PhraseTable of counted phrases
 * or of shared passages. Each worker keeps its own spelling map and takes the shared word lock
 * only to number spellings new to it. Finished documents are appended under a second lock, with a
 * 0 after each paragraph. Failures are gathered and reported in list order. A cancel ends the run
 * after any step, returning the failures and read count gathered so far.
 */
#include "counting/CountingRun.h"

#include "counting/DocumentSpans.h"
#include "counting/HugePages.h"
#include "counting/PhraseCounter.h"
#include "counting/PunctuationTrim.h"
#include "counting/SharedPassages.h"
#include "counting/TextSplitter.h"
#include "counting/Vocabulary.h"
#include "counting/WordMap.h"
#include "counting/WordSequence.h"
#include "counting/WorkerThreads.h"
#include "documents/DocumentReader.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <mutex>
#include <new>
#include <thread>

namespace lexomira {
namespace {

// The sequence, paragraph ends included, is capped at one below the largest int32; append refuses
// any document that would pass the cap.
constexpr std::size_t maximumWords = std::numeric_limits<std::int32_t>::max() - 1;

std::u16string_view view(QStringView s)
{
    return { reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size()) };
}

// What the worker threads share: the lower-case words and the word sequence of all documents.
class SharedCorpus {
public:
    // Numbers the lower-case forms of spellings[from, to), appending them to numbers.
    void numberWords(
        const WordMap& spellings, std::uint32_t from, std::uint32_t to, std::vector<std::uint32_t>& numbers)
    {
        // Lower-casing happens before the lock, so threads do it in parallel and hold m_wordsMutex
        // only for the inserts.
        std::vector<QString> lowerCase;
        lowerCase.reserve(to - from);
        for (std::uint32_t id = from; id < to; ++id) {
            const std::u16string_view w = spellings.word(id);
            lowerCase.push_back(QStringView(w.data(), qsizetype(w.size())).toString().toLower());
        }
        std::lock_guard lock(m_wordsMutex);
        for (const QString& word : lowerCase)
            numbers.push_back(m_words.insert(view(word)));
    }

    bool append(const std::vector<std::uint32_t>& documentTokens, const QString& path, std::size_t listIndex)
    {
        std::lock_guard lock(m_tokensMutex);
        // The size test and the append share one lock, so concurrent documents cannot together
        // pass the cap; a refused document adds nothing.
        if (m_tokens->size() + documentTokens.size() > maximumWords)
            return false;
        // A document whose paragraphs were all too short gets no span, yet append still succeeds
        // and it counts as read.
        if (!documentTokens.empty())
            m_documents->add(std::uint32_t(m_tokens->size()), path, listIndex);
        m_tokens->append(documentTokens);
        return true;
    }

    WordMap& words() { return m_words; }
    std::shared_ptr<WordSequence> tokens() { return m_tokens; }
    std::shared_ptr<DocumentSpans> documents() { return m_documents; }

private:
    std::mutex m_wordsMutex;
    WordMap m_words;
    std::mutex m_tokensMutex;
    std::shared_ptr<WordSequence> m_tokens = std::make_shared<WordSequence>();
    std::shared_ptr<DocumentSpans> m_documents = std::make_shared<DocumentSpans>();
};

// One worker's view: each spelling it meets is lower-cased and looked up in the shared words once.
class DocumentTokenizer {
public:
    DocumentTokenizer(SharedCorpus& corpus, bool trimPunctuation)
        : m_corpus(corpus)
        , m_trimPunctuation(trimPunctuation)
    {
    }

    // The document's words as shared word numbers, 0 after each paragraph; paragraphs with fewer
    // than minimumWords words are left out, since they hold no phrase.
    void tokenize(QStringView text, std::size_t minimumWords, std::vector<std::uint32_t>& out)
    {
        out.clear();
        std::size_t paragraphStart = 0;
        // Words wait a few steps between hashing and lookup: their slots are fetched from memory
        // halfway, and the letters of the word in the slot in the second half.
        constexpr std::size_t ahead = 8;
        // A ring of up to `ahead` words with their hashes: `first` is the oldest and `count` the
        // number waiting.
        std::array<std::pair<std::u16string_view, std::uint64_t>, ahead> waiting;
        std::size_t first = 0, count = 0;
        const auto lookUpOldest = [&] {
            const auto& [word, hash] = waiting[first];
            // Local spelling ids start at 1, since the renumbering below reads
            // m_numberOfSpelling[token - 1].
            out.push_back(m_spellings.insert(word, hash));
            first = (first + 1) % ahead;
            --count;
        };
        forEachWord(
            text,
            [&](QStringView word) {
                if (m_trimPunctuation) {
                    // A word made only of punctuation is dropped entirely.
                    word = trimPunctuation(word);
                    if (word.isEmpty())
                        return;
                }
                // When the ring is full, the oldest word is looked up first to free its slot.
                if (count == ahead)
                    lookUpOldest();
                const std::u16string_view w = view(word);
                const std::uint64_t hash = WordMap::hash(w);
                m_spellings.prefetch(hash);
                // Once half the ring is filled, the word four places behind the new one gets its
                // stored letters prefetched. With first 0 and count 5, slot 1 is prefetched and
                // the new word goes to slot 5.
                if (count >= ahead / 2)
                    m_spellings.prefetchWord(waiting[(first + count - ahead / 2) % ahead].second);
                waiting[(first + count++) % ahead] = { w, hash };
            },
            [&] {
                // A paragraph end drains the ring, so the paragraph's words are all in out before
                // its length is checked.
                while (count > 0)
                    lookUpOldest();
                // With minimumWords 3, a two-word paragraph is cut back to paragraphStart and gets
                // no 0. minimumWords is at least 1, so empty paragraphs never leave a lone 0.
                if (out.size() - paragraphStart < minimumWords) {
                    out.resize(paragraphStart);
                } else {
                    out.push_back(0);
                    paragraphStart = out.size();
                }
            });
        // New spellings get their shared numbers in one go, then the document is renumbered.
        const auto known = std::uint32_t(m_numberOfSpelling.size());
        // Ids 1 to known already have shared numbers; only those added by this document are sent.
        // With known 100 and 130 spellings, ids 101 to 130 are numbered.
        if (m_spellings.size() > known)
            m_corpus.numberWords(
                m_spellings, known + 1, std::uint32_t(m_spellings.size()) + 1, m_numberOfSpelling);
        for (std::uint32_t& token : out) {
            // Paragraph ends stay 0.
            if (token != 0)
                token = m_numberOfSpelling[token - 1];
        }
    }

private:
    SharedCorpus& m_corpus;
    bool m_trimPunctuation = false;
    WordMap m_spellings;
    std::vector<std::uint32_t> m_numberOfSpelling;
};

// The shared passages of the tokens as the rows of table, with their ranges, kept to the options'
// minimum frequency and range.
void listSharedPassages(const std::shared_ptr<WordSequence>& tokens, std::shared_ptr<Vocabulary> vocabulary,
    const DocumentSpans& documents, const CountOptions& options, PhraseTable& table)
{
    SharedPassages passages
        = findSharedPassages(tokens->span(), *vocabulary, documents, options.passageMinimumWords);
    std::vector<PhraseRow> rows;
    std::vector<std::uint32_t> ranges;
    // Rows and ranges are filtered together, so the table's ranges stay index-aligned with its
    // rows.
    for (std::size_t i = 0; i < passages.rows.size(); ++i) {
        if (passages.rows[i].frequency >= options.minimumFrequency
            && passages.ranges[i] >= options.minimumRange) {
            rows.push_back(passages.rows[i]);
            ranges.push_back(passages.ranges[i]);
        }
    }
    table = PhraseTable(tokens, std::move(vocabulary), std::move(rows));
    table.setRanges(std::move(ranges));
}

} // namespace

CountResult countPhrases(const std::vector<QString>& paths, const CountOptions& options,
    const DocumentReader& reader, const CountCallbacks& callbacks)
{
    CountResult result;
    std::vector<int> lengths;
    // Lengths outside 1 to 65535 are silently left out.
    for (const int length : options.lengths) {
        if (length >= 1 && length <= std::numeric_limits<std::uint16_t>::max())
            lengths.push_back(length);
    }
    const bool passages = options.passageMinimumWords > 0;
    // Shorter paragraphs are dropped while reading. Lengths {2, 3} give 2, passages use their own
    // minimum, and no usable lengths gives 1.
    const std::size_t minimumWords = passages ? options.passageMinimumWords
        : lengths.empty()                     ? 1
                          : std::size_t(*std::min_element(lengths.begin(), lengths.end()));

    const auto enter = [&](CountPhase phase) {
        if (callbacks.phase)
            callbacks.phase(phase);
    };
    const auto cancelled = [&] { return callbacks.cancelled && callbacks.cancelled(); };
    enter(CountPhase::Reading);

    SharedCorpus corpus;
    std::atomic<std::size_t> next { 0 };
    std::atomic<std::size_t> read { 0 };
    std::size_t done = 0;
    std::mutex reportMutex; // callbacks, `done` and failures
    std::vector<std::pair<std::size_t, DocumentFailure>> failures;
    // Failures are reported in document-list order, whatever the order the threads end in: each once
    // every document before it has been read.
    std::vector<bool> finished(paths.size());
    // Failures up to reported have gone to documentFailed; failuresReported indexes the next one
    // in the sorted failures list.
    std::size_t reported = 0; // documents before this one are reported
    std::size_t failuresReported = 0;
    const auto reportInOrder = [&](bool all) {
        // Moves forward only over finished documents, unless all is set. If document 2 ends before
        // document 0, its failure waits until document 0 is finished.
        while (reported < paths.size() && (all || finished[reported])) {
            if (failuresReported < failures.size() && failures[failuresReported].first == reported) {
                if (callbacks.documentFailed)
                    callbacks.documentFailed(failures[failuresReported].second);
                ++failuresReported;
            }
            ++reported;
        }
    };
    const auto fail = [&](std::size_t index, const QString& reason) {
        // Kept sorted by index, so that the next to report is found at once.
        const auto at = std::upper_bound(failures.begin(), failures.end(), index,
            [](std::size_t i, const auto& entry) { return i < entry.first; });
        failures.emplace(at, index, DocumentFailure { paths[index], reason });
    };

    // Out of memory ends the run: every further document would fail the same way.
    std::atomic<bool> outOfMemory { false };
    const auto readDocuments = [&] {
        DocumentTokenizer tokenizer(corpus, options.trimPunctuation);
        std::vector<std::uint32_t> tokens;
        for (;;) {
            // Checked before taking an index, so after a stop the remaining documents are neither
            // read nor marked finished.
            if (cancelled() || outOfMemory)
                return;
            // fetch_add hands each index to exactly one thread.
            const std::size_t index = next.fetch_add(1);
            if (index >= paths.size())
                return;
            QString reason;
            try {
                const DocumentText document = reader.read(paths[index]);
                if (!document.ok())
                    reason = document.reason();
                else {
                    tokenizer.tokenize(document.text, minimumWords, tokens);
                    if (corpus.append(tokens, paths[index], index))
                        ++read;
                    else
                        reason
                            = QStringLiteral("too many words: one count holds at most %1 words and paragraph "
                                             "ends in all (about 2.1 billion), and this document goes past "
                                             "that; count the documents in smaller groups")
                                  .arg(QLocale(QLocale::English).toString(qulonglong(maximumWords)));
                }
            } catch (const std::bad_alloc&) {
                // Out of memory passes the generic catch on to work(), which sets outOfMemory;
                // other threads stop at their next loop and the exception is raised again after
                // all threads end.
                throw;
            } catch (const std::exception& e) {
                reason = QStringLiteral("cannot be counted: %1").arg(QString::fromLocal8Bit(e.what()));
            }
            // Failures, finished, reported, done and the callbacks all change under this one lock,
            // so callbacks are never called concurrently.
            std::lock_guard lock(reportMutex);
            if (!reason.isEmpty())
                fail(index, reason);
            finished[index] = true;
            reportInOrder(false);
            ++done;
            if (callbacks.progress)
                callbacks.progress(done, paths.size(), paths[index]);
        }
    };
    const auto work = [&] {
        try {
            readDocuments();
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    };

    // The steps after the reading use all threads, however few documents there are.
    const std::size_t threads = std::size_t(
        options.jobs > 0 ? options.jobs : int(std::max(1U, std::thread::hardware_concurrency())));
    // No more threads than documents are started, and at least one, even for an empty list.
    runOnThreads(std::min(threads, std::max<std::size_t>(paths.size(), 1)), [&](std::size_t) { work(); });
    if (outOfMemory)
        throw std::bad_alloc();

    // Those after a document a stop left unread.
    reportInOrder(true);
    for (auto& failure : failures)
        result.failures.push_back(std::move(failure.second));
    result.documentsRead = read;
    if (cancelled())
        return result;
    enter(CountPhase::Counting);

    // Renumber the words in word order, so that word numbers compare like the words.
    const std::shared_ptr<WordSequence> tokens = corpus.tokens();
    std::vector<std::uint32_t> rankOf;
    // rankOf is filled with each word's new number, its rank in word order, indexed by its old
    // number. The shared map is then replaced to free it.
    auto vocabulary = std::make_shared<Vocabulary>(corpus.words(), rankOf, threads);
    corpus.words() = WordMap();
    // One part per 65,536 tokens, at most one per thread: 200,000 tokens on 8 threads gives min(8,
    // 3 + 1) = 4 parts.
    const std::size_t parts = std::min(threads, tokens->size() / (1U << 16) + 1);
    runOnThreads(parts, [&](std::size_t part) {
        const std::size_t end = sliceStart(tokens->size(), parts, part + 1);
        // Each part rewrites its own slice of the sequence, so no lock is needed.
        for (std::size_t i = sliceStart(tokens->size(), parts, part); i < end; ++i)
            (*tokens)[i] = rankOf[(*tokens)[i]];
    });
    releaseStorage(rankOf);
    tokens->shrinkToFit();

    if (passages) {
        PhraseTable table;
        listSharedPassages(tokens, std::move(vocabulary), *corpus.documents(), options, table);
        if (cancelled())
            return result;
        result.table = std::move(table);
        result.table.setDocuments(corpus.documents());
        return result;
    }

    // Ranges are computed when asked for, or when a minimum range above 1 needs them for
    // filtering.
    const bool ranges = options.ranges || options.minimumRange > 1;
    RowArray<std::uint32_t> rowRanges;
    const MemoryBudget budget { options.memoryLimit, callbacks.countingPass, callbacks.memoryLimitTooSmall };
    CountingWatch watch;
    watch.stopped = cancelled;
    if (callbacks.rangesDone)
        watch.progress
            = [&](bool, std::size_t done, std::size_t ranges) { callbacks.rangesDone(done, ranges); };
    // With no usable lengths the table gets no rows.
    RowArray<PhraseRow> rows = lengths.empty()
        ? RowArray<PhraseRow> {}
        : countWithinBudget(
            tokens->span(), *vocabulary, lengths, options.minimumFrequency, options.method, budget,
            corpus.documents().get(), ranges ? &rowRanges : nullptr, options.minimumRange,
            [&] {
                // Called when sorting begins, to report the phase; its result tells
                // countWithinBudget whether to stop.
                enter(CountPhase::Sorting);
                return cancelled();
            },
            threads, &watch);
    if (cancelled())
        return result;
    result.table = PhraseTable(tokens, std::move(vocabulary), std::move(rows));
    result.table.setDocuments(corpus.documents());
    if (ranges) {
        result.table.setRanges(std::move(rowRanges));
        // Rows below the minimum range are removed only after their ranges are set.
        result.table.keepRowsWithRange(options.minimumRange);
    }
    return result;
}

} // namespace lexomira
