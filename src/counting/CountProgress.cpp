/*
 * Turns a counting run's state into single user-facing lines. describeProgress joins the phase
 * name, the documents read of those listed, any pass information and the elapsed time, then
 * appends a note when there is one.
 */
#include "counting/CountProgress.h"

#include "counting/MemoryBudget.h"

#include <algorithm>

namespace lexomira {

QString elapsedText(qint64 milliseconds)
{
    // Negative times count as 0, and milliseconds are truncated to whole seconds. 3,723,000 ms
    // gives 3723 s and "1:02:03"; 750,000 ms gives "12:30".
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    const qint64 hours = seconds / 3600;
    const auto twoDigits = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(twoDigits(seconds % 60));
}

QString describeMemoryLimitTooSmall(std::uint64_t limit, std::uint64_t needed)
{
    return QStringLiteral(
        "The memory limit %1 is less than the count holds before counting (the words of all "
        "documents, about %2): it goes on in many small passes")
        .arg(describeMemorySize(limit), describeMemorySize(needed));
}

QString describeProgress(const CountProgress& progress, qint64 elapsedMilliseconds)
{
    // Indexed by the CountPhase value, so this order must follow the enum's order.
    static const char* const phases[]
        = { "Reading documents", "Counting phrases", "Sorting phrases", "Filling the list", "Stopping" };
    QString passes;
    // A known number of passes together with a nonzero pass means a pass is running; pass 0 with a
    // known total means the passes are being merged.
    if (progress.passes > 0 && progress.pass > 0)
        passes = QStringLiteral(", pass %1 of about %2").arg(progress.pass).arg(progress.passes);
    else if (progress.passes > 0)
        passes = QStringLiteral(", merging %1 passes").arg(progress.passes);
    QString line = QStringLiteral("%1: %2 of %3 read%4, %5")
                       .arg(QLatin1String(phases[int(progress.phase)]))
                       .arg(progress.done)
                       .arg(progress.total)
                       .arg(passes, elapsedText(elapsedMilliseconds));
    if (!progress.note.isEmpty())
        line += QStringLiteral(". ") + progress.note;
    return line;
}

} // namespace lexomira
