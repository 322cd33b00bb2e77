/*
 * Turns size text into bytes through one shared parser, formats sizes for messages, derives the
 * default budget from physical memory and any address-space cap, and reads the resident set.
 */
#include "counting/MemoryBudget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <sys/resource.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <unistd.h>

namespace lexomira {

namespace {

// The bytes a size text names, without bounds; nothing when it is not a size.
std::optional<double> sizeInBytes(const QString& text)
{
    QString t = text.trimmed().toUpper();
    // "2GB" and "2GiB" both become "2G"; a lone "B" is dropped only after a letter.
    if (t.endsWith(QLatin1String("IB")))
        t.chop(2);
    else if (t.endsWith(u'B') && t.size() > 1 && !t.at(t.size() - 2).isDigit())
        t.chop(1);
    double unit = 1;
    if (!t.isEmpty()) {
        // The unit letter's index gives the power: "2G" has index 2, so 2 × 1024³ bytes.
        const int power = QStringView(u"KMGTPE").indexOf(t.back());
        if (power >= 0) {
            unit = std::pow(1024.0, power + 1);
            t.chop(1);
        }
    }
    bool ok = false;
    const double value = t.trimmed().toDouble(&ok);
    // This rejects text that is not a number, infinities, NaN, zero and negative values.
    if (!ok || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value * unit;
}

} // namespace

std::optional<std::uint64_t> parseMemorySize(const QString& text)
{
    const std::optional<double> bytes = sizeInBytes(text);
    // Fractions of a byte are cut off by the conversion.
    if (!bytes || *bytes < 1024.0 * 1024 || *bytes > double(largestMemorySize))
        return std::nullopt;
    return std::uint64_t(*bytes);
}

bool isMemorySizeTooLarge(const QString& text)
{
    const std::optional<double> bytes = sizeInBytes(text);
    return bytes && *bytes > double(largestMemorySize);
}

QString describeMemorySize(std::uint64_t bytes)
{
    constexpr double mib = 1024.0 * 1024;
    // From 1 GiB up the size is shown in GiB with one decimal (1.5 GiB); below that it is rounded
    // to whole MiB (300.4 MiB becomes "300 MiB").
    if (bytes >= std::uint64_t(1) << 30)
        return QStringLiteral("%1 GiB").arg(QString::number(double(bytes) / (1024 * mib), 'f', 1));
    return QStringLiteral("%1 MiB").arg(std::uint64_t(std::llround(double(bytes) / mib)));
}

std::uint64_t defaultMemoryBudget()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // Dividing before multiplying avoids overflow: 16 GiB gives 9.6 GiB. When sysconf fails, 4 GiB
    // is used instead.
    std::uint64_t budget = pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) / 10 * 6
                                                     : std::uint64_t(4) << 30;
    // Under a cap on the address space (ulimit -v) half of it: libraries and thread stacks take the rest.
    rlimit space {};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        budget = std::min<std::uint64_t>(budget, space.rlim_cur / 2);
    return budget;
}

std::uint64_t residentMemory()
{
#ifdef __linux__
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    unsigned long long size = 0, resident = 0;
    // The second field of statm is the count of resident pages. A short read gives 0.
    const int read = std::fscanf(statm, "%llu %llu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * std::uint64_t(sysconf(_SC_PAGESIZE)) : 0;
#else
    return 0;
#endif
}

void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace lexomira
