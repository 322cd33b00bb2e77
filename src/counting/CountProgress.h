// How far a counting run has come, and the one line both front ends show for it: the window's status
// line and lexomira-count's progress on a terminal.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace lexomira {

enum class CountPhase {
    Reading, // the documents are read and split into words
    Counting, // the phrases of all documents are counted
    Sorting, // the rows are put in the list's order
    Filling, // the window fills its results list
    Stopping, // a stop was asked for: the documents being read are finished first
};

struct CountProgress {
    CountPhase phase = CountPhase::Reading;
    std::size_t done = 0; // documents read (or failed) so far
    std::size_t total = 0; // documents listed for the run
    // While counting or sorting: the ranges of first words done, of how many (none: not known).
    std::size_t rangesDone = 0;
    std::size_t ranges = 0;
    // When the count runs in passes: this pass, of about how many (0 while merging them).
    std::size_t pass = 0;
    std::size_t passes = 0;
    QString note {}; // something the user should know about the run, said once it is known
};

// "Reading documents: 3 of 10 read, 0:04".
QString describeProgress(const CountProgress& progress, qint64 elapsedMilliseconds);
// "The memory limit 1 MiB is less than the count holds before counting (the words of all documents,
// about 3 MiB): it goes on in many small passes", for a limit below what the words alone need.
QString describeMemoryLimitTooSmall(std::uint64_t limit, std::uint64_t needed);
// "0:04", "12:30", "1:02:03".
QString elapsedText(qint64 milliseconds);

} // namespace lexomira
