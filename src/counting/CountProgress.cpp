#include "counting/CountProgress.h"

#include <algorithm>

namespace lexomira {

QString elapsedText(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    const qint64 hours = seconds / 3600;
    const auto twoDigits = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(twoDigits(seconds % 60));
}

QString describeProgress(const CountProgress& progress, qint64 elapsedMilliseconds)
{
    static const char* const phases[]
        = { "Reading documents", "Counting phrases", "Sorting phrases", "Filling the list", "Stopping" };
    return QStringLiteral("%1: %2 of %3 read, %4")
        .arg(QLatin1String(phases[int(progress.phase)]))
        .arg(progress.done)
        .arg(progress.total)
        .arg(elapsedText(elapsedMilliseconds));
}

} // namespace lexomira
