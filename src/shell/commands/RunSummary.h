// What the status line says when a count has ended: the phrases found, from how many documents (those
// that could not be read counted apart), and the time the count took; and, while a filter hides rows, how
// many of them the list shows.
#pragma once

#include <QString>

#include <cstddef>

namespace lexomira {

struct RunSummary {
    bool stopped = false;
    std::size_t documents = 0; // listed for the run
    std::size_t read = 0; // read and counted
    std::size_t failed = 0; // could not be read
    std::size_t phrases = 0; // rows listed
    qint64 elapsedMilliseconds = 0; // the count's own time, without the time error boxes stayed open
    bool passages = false; // the rows are shared passages ("Done: 55 passages from ...")
};

// "Done: 1,195,510 phrases from 1,500 documents in 0:07",
// "Done: 355 phrases from 11 of 13 documents read, 2 could not be read, in 0:00",
// "Stopped: 3 of 10 documents read in 0:04".
QString describeRunSummary(const RunSummary& summary);
// "12,304 of 1,195,510 shown".
QString describeShownRows(std::size_t shown, std::size_t listed);
// 1195510 as "1,195,510".
QString withThousands(std::size_t number);

} // namespace lexomira
