// How far a counting run has come, and the one line both front ends show for it: the window's status
// line and lexomira-count's progress on a terminal.
#pragma once

#include <QString>

#include <cstddef>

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
};

// "Reading documents: 3 of 10 read, 0:04".
QString describeProgress(const CountProgress& progress, qint64 elapsedMilliseconds);
// "0:04", "12:30", "1:02:03".
QString elapsedText(qint64 milliseconds);

} // namespace lexomira
