// A counting run: reads the listed documents on worker threads, splits their text into paragraphs and
// words, counts every phrase of every chosen length over all documents and returns the rows.
#pragma once

#include "counting/CountProgress.h"
#include "counting/PhraseCounter.h"
#include "counting/PhraseTable.h"
#include "counting/ShardedCount.h"

#include <QString>

#include <functional>
#include <vector>

namespace lexomira {

class DocumentReader;

struct CountOptions {
    std::vector<int> lengths; // phrase lengths in words, each >= 1
    std::uint32_t minimumFrequency = 2; // phrases met fewer times are not listed
    int jobs = 0; // worker threads; 0 = one per core
    CountingMethod method = CountingMethod::Automatic;
    bool ranges = false; // also count each phrase's range (documents it occurs in)
    std::uint32_t minimumRange = 1; // with ranges: phrases met in fewer documents are not listed
    std::uint64_t memoryLimit = 0; // bytes the count may hold; 0 = no limit (see ShardedCount.h)
    bool trimPunctuation = false; // strip punctuation from both ends of every word (PunctuationTrim.h)
    // Above 0: instead of the phrases of `lengths`, list the shared passages of at least this many
    // words (SharedPassages.h), with their ranges, still kept to minimumFrequency and minimumRange.
    std::uint32_t passageMinimumWords = 0;
};

struct DocumentFailure {
    QString path;
    QString reason; // "not found", "damaged: word/document.xml: ..." ...
};

struct CountResult {
    PhraseTable table;
    std::size_t documentsRead = 0; // documents whose text was counted
    std::vector<DocumentFailure> failures; // in document-list order
};

struct CountCallbacks {
    // After each document: how many are done, of how many, and the one just finished.
    // Called from worker threads, one call at a time.
    std::function<void(std::size_t done, std::size_t total, const QString& path)> progress;
    // For each document that cannot be read, as it happens. Called from worker threads, one at a time.
    std::function<void(const DocumentFailure&)> documentFailed;
    // Polled between documents, between the phases and between ranges of first words; true stops the
    // run early: no further document is read and nothing more is counted, so the result has no rows
    // (documentsRead and failures tell what was read).
    std::function<bool()> cancelled;
    // As each phase begins (reading, counting, sorting). Called from the calling thread or a worker.
    std::function<void(CountPhase)> phase;
    // When the count runs in passes to stay within options.memoryLimit (see MemoryBudget).
    std::function<void(const CountingPass&)> countingPass;
    std::function<void(std::uint64_t heldBytes)> memoryLimitTooSmall;
    // In the counting and sorting phases, as the counting threads finish ranges of first words: how many
    // of the phase's ranges are done. Called from worker threads, one call at a time.
    std::function<void(std::size_t done, std::size_t ranges)> rangesDone;
};

// Throws std::bad_alloc when memory runs out, after every worker has stopped.
CountResult countPhrases(const std::vector<QString>& paths, const CountOptions& options,
    const DocumentReader& reader, const CountCallbacks& callbacks = {});

} // namespace lexomira
