/*
 * Builds the status-line texts from a RunSummary. Numbers get comma thousands separators and
 * counts take a singular or plural noun. describeRunSummary picks one of three sentence forms:
 * stopped, done with every document read, or done with some left unread.
 */
#include "shell/commands/RunSummary.h"

#include "counting/CountProgress.h"

namespace lexomira {
namespace {

QString counted(std::size_t number, const char* one, const char* many)
{
    // Only exactly 1 takes the singular, so 0 reads as "0 documents".
    return withThousands(number) + u' ' + QLatin1String(number == 1 ? one : many);
}

} // namespace

QString withThousands(std::size_t number)
{
    QString digits = QString::number(number);
    // Inserting from the right keeps the earlier positions valid: "1234567" gets a comma at 4,
    // then at 1, giving "1,234,567". Three digits or fewer get none.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return digits;
}

QString describeRunSummary(const RunSummary& summary)
{
    const QString time = elapsedText(summary.elapsedMilliseconds);
    // Carries its own leading ", " and trailing ",", so it drops into either sentence as "read, 2
    // could not be read, in".
    const QString unread = summary.failed == 0
        ? QString()
        : QStringLiteral(", %1 could not be read,").arg(withThousands(summary.failed));
    if (summary.stopped) {
        return QStringLiteral("Stopped: %1 of %2 read%3 in %4")
            .arg(withThousands(summary.read), counted(summary.documents, "document", "documents"), unread,
                time);
    }
    const QString found = summary.passages ? counted(summary.phrases, "passage", "passages")
                                           : counted(summary.phrases, "phrase", "phrases");
    // The short form needs both conditions. A run where nothing failed but fewer documents were
    // read than listed still says "of".
    if (summary.failed == 0 && summary.read == summary.documents) {
        return QStringLiteral("Done: %1 from %2 in %3")
            .arg(found, counted(summary.documents, "document", "documents"), time);
    }
    return QStringLiteral("Done: %1 from %2 of %3 read%4 in %5")
        .arg(found, withThousands(summary.read), counted(summary.documents, "document", "documents"), unread,
            time);
}

QString describeShownRows(std::size_t shown, std::size_t listed)
{
    return QStringLiteral("%1 of %2 shown").arg(withThousands(shown), withThousands(listed));
}

} // namespace lexomira
