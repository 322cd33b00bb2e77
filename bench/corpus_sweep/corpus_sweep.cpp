// corpus_sweep: reads every document given (files or folders) with the built-in readers and prints,
// per file, the outcome, the text size, the time taken and, with --reference DIR, how far the text
// agrees with a reference text DIR/<file name>.txt (share of the reference's case-folded word
// occurrences the text also holds, and the reverse). Ends with totals.
//
//   corpus_sweep [--reference DIR] [--repeat N] [--threads N] [--worst N] [--converter] [--quiet] [--print]
//                [--inflate-only] PATH...
// --inflate-only does no reading: it only inflates the parts the Word reader inflates from each zip
// package ([Content_Types].xml, _rels/.rels and word/document.xml), the same way, and counts the bytes,
// so that reading can be weighed against inflating alone. Both print the CPU time they took.
// --print writes each text to stdout instead, control characters shown as \r \a \t \v \f \xNN.
// --worst N lists the N files with the most word occurrences that one reading holds and the other not; the
// totals are also given per file extension. --converter lets LibreOffice read what the built-in readers do
// not know.
#include "documents/DefaultDocumentReader.h"
#include "documents/container/ByteSource.h"
#include "documents/container/PackageLimits.h"
#include "documents/container/ZipPackage.h"
#include "documents/ooxml/OoxmlReader.h"
#include "support/WordAgreement.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using lexomira::DocumentText;
using lexomira::ReadFailure;

namespace {

using lexomira::test::WordAgreement;

// Gives the short outcome name shown in the table and the totals; a value the switch does not name
// gives "?".
const char* failureName(ReadFailure f)
{
    switch (f) {
    case ReadFailure::None:
        return "ok";
    case ReadFailure::NotFound:
        return "not-found";
    case ReadFailure::Unreadable:
        return "unreadable";
    case ReadFailure::UnsupportedFormat:
        return "unsupported";
    case ReadFailure::PasswordProtected:
        return "password";
    case ReadFailure::Damaged:
        return "damaged";
    }
    return "?";
}

// Gives the percentage with one decimal, e.g. share(3, 4) is "75.0". It gives "-" when whole is 0,
// so nothing is divided by zero.
QString share(long long part, long long whole)
{
    return whole == 0 ? QStringLiteral("-") : QString::number(100.0 * double(part) / double(whole), 'f', 1);
}

// Atomic because the worker threads add to it at the same time; it sums over every round.
std::atomic<long long> inflatedBytes { 0 };

// Inflates the zip parts the Word reader reads, with nothing else done to them. Adds the bytes
// inflated to inflatedBytes.
DocumentText inflateOnly(const QString& path)
{
    namespace d = lexomira::documents;
    // Opens the file by its native name with plain POSIX calls. fstat gives the size the byte
    // source needs.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    // If fstat fails on a descriptor that opened, that descriptor is closed before the error is
    // returned.
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0)
            ::close(fd);
        return DocumentText::error(ReadFailure::Unreadable, QStringLiteral("cannot open"));
    }
    const d::FileByteSource source(fd, static_cast<std::uint64_t>(info.st_size));
    DocumentText failure;
    // On failure, open fills `failure`, and that is returned as this document's outcome.
    const auto package = d::ZipPackage::open(source, failure);
    if (!package)
        return failure;
    qsizetype bytes = 0;
    for (const QString& name : { QStringLiteral("[Content_Types].xml"), QStringLiteral("_rels/.rels"),
             QStringLiteral("word/document.xml") }) {
        const std::int64_t index = package->find(name);
        // A part the package lacks is skipped, not counted as a failure.
        if (index < 0)
            continue;
        // Each part may be inflated only up to the main-part limit.
        const auto entry = package->openEntry(index, name, d::PackageLimits::kMaxMainPart, failure);
        if (!entry)
            return failure;
        char buffer[64 * 1024];
        // read returns 0 at the end of the entry and a negative count on error.
        for (std::int64_t got; (got = entry->read(buffer, sizeof buffer)) != 0;) {
            if (got < 0)
                return entry->failure();
            bytes += got;
        }
    }
    // Adds the bytes only after every part has inflated, so a failed document adds nothing.
    inflatedBytes += bytes;
    // Succeeds with an empty text, so the chars column reads 0 in this mode.
    return DocumentText::success(QString());
}

// With RUSAGE_SELF, user and system time are summed over all threads of the process, the workers
// included.
double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name.
    QStringList args = app.arguments().mid(1);
    QString referenceDir;
    int repeat = 1, threads = 1, worst = 0;
    bool quiet = false, print = false, converter = false, inflate = false;
    QStringList paths;
    // Anything unrecognised, a misspelled option included, is taken as a path. A count that is not
    // a number reads as 0 and is then raised to the minimum.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--reference") && i + 1 < args.size())
            referenceDir = args[++i];
        else if (args[i] == QLatin1String("--repeat") && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--threads") && i + 1 < args.size())
            threads = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--worst") && i + 1 < args.size())
            worst = std::max(0, args[++i].toInt());
        else if (args[i] == QLatin1String("--converter"))
            converter = true;
        else if (args[i] == QLatin1String("--inflate-only"))
            inflate = true;
        else if (args[i] == QLatin1String("--quiet"))
            quiet = true;
        else if (args[i] == QLatin1String("--print"))
            print = true;
        else
            paths << args[i];
    }
    QStringList files;
    for (const QString& p : paths) {
        // Folders are walked with their subfolders, files only, and sorted within each folder. The
        // paths themselves keep the order they were given in.
        if (QFileInfo(p).isDir()) {
            QStringList inDir;
            QDirIterator it(p, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                inDir << it.next();
            inDir.sort();
            files << inDir;
        } else {
            files << p;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr,
            "usage: corpus_sweep [--reference DIR] [--repeat N] [--threads N] [--worst N] [--converter] "
            "[--quiet] [--print] [--inflate-only] PATH...\n");
        return 2;
    }

    // --converter picks the default reader, which also goes through LibreOffice; otherwise only
    // the built-in readers are used.
    const auto reader
        = converter ? lexomira::makeDefaultDocumentReader() : lexomira::makeBuiltInDocumentReader();
    // results holds one slot per file and each round overwrites it. millis adds up over the rounds
    // and is later divided by repeat.
    std::vector<DocumentText> results(static_cast<std::size_t>(files.size()));
    std::vector<double> millis(results.size(), 0.0);
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = processCpuSeconds();
    for (int round = 0; round < repeat; ++round) {
        // Each round starts from index 0. Threads claim indices by atomic increment, so each file
        // is handled once per round, and results[i] and millis[i] are only written by the thread
        // that claimed i.
        std::atomic<std::size_t> next { 0 };
        auto work = [&] {
            for (std::size_t i; (i = next++) < results.size();) {
                QElapsedTimer t;
                t.start();
                results[i] = inflate ? inflateOnly(files[static_cast<qsizetype>(i)])
                                     : reader->read(files[static_cast<qsizetype>(i)]);
                millis[i] += double(t.nsecsElapsed()) / 1e6;
            }
        };
        std::vector<std::thread> pool;
        // Each round's threads are joined before the next round starts, so rounds never overlap.
        for (int t = 0; t < threads; ++t)
            pool.emplace_back(work);
        for (auto& t : pool)
            t.join();
    }
    // Both figures cover every round together.
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpuSeconds = processCpuSeconds() - cpuStart;

    // Print mode shows the last round's texts and exits before any comparison or totals.
    if (print) {
        for (std::size_t i = 0; i < results.size(); ++i) {
            QString shown;
            for (QChar c : results[i].text) {
                switch (c.unicode()) {
                // A carriage return is shown as \r followed by a real newline, so each paragraph
                // starts on a line of its own.
                case 13:
                    shown += QStringLiteral("\\r\n");
                    break;
                case 7:
                    shown += QStringLiteral("\\a");
                    break;
                case 9:
                    shown += QStringLiteral("\\t");
                    break;
                case 11:
                    shown += QStringLiteral("\\v");
                    break;
                case 12:
                    shown += QStringLiteral("\\f");
                    break;
                default:
                    // Other characters below 32, the newline among them, become \x and two hex
                    // digits, e.g. 10 becomes \x0a.
                    if (c.unicode() < 32)
                        shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
                    else
                        shown += c;
                }
            }
            std::printf("=== %s: %s\n%s\n", qPrintable(files[static_cast<qsizetype>(i)]),
                results[i].ok() ? "ok" : qPrintable(results[i].reason()), shown.toUtf8().constData());
        }
        return 0;
    }

    // Counts files per outcome name; std::map prints them in name order.
    std::map<std::string, int> outcomes;
    struct PerKind {
        WordAgreement agreement;
        int files = 0, compared = 0;
        double slowest = 0;
    };
    std::map<std::string, PerKind> kinds;
    struct Disagreement {
        double score;
        QString line;
    };
    std::vector<Disagreement> disagreements;
    WordAgreement total;
    double sumForward = 0, sumBackward = 0;
    int compared = 0;
    long long chars = 0;
    if (!quiet)
        std::printf("file\toutcome\tchars\tms\tref_in_ours%%\tours_in_ref%%\tdetail\n");
    for (std::size_t i = 0; i < results.size(); ++i) {
        const DocumentText& r = results[i];
        const QString name = QFileInfo(files[static_cast<qsizetype>(i)]).fileName();
        ++outcomes[failureName(r.failure)];
        chars += r.text.size();
        // Groups by lower-case extension, so .DOCX and .docx count together. A file with no
        // extension lands under an empty suffix.
        PerKind& kind = kinds[QFileInfo(name).suffix().toLower().toStdString()];
        ++kind.files;
        // Takes each file's mean time per round.
        kind.slowest = std::max(kind.slowest, millis[i] / repeat);
        QString forward = QStringLiteral("-"), backward = QStringLiteral("-");
        if (!referenceDir.isEmpty()) {
            // Example: the reference for report.docx is DIR/report.docx.txt. When it is missing,
            // both agreement columns stay "-".
            QFile ref(referenceDir + QLatin1Char('/') + name + QStringLiteral(".txt"));
            if (ref.open(QIODevice::ReadOnly)) {
                const WordAgreement a
                    = lexomira::test::compareWords(r.text, QString::fromUtf8(ref.readAll()));
                // A comparison in which neither side holds any word does not count toward the
                // totals or the means.
                if (a.reference > 0 || a.ours > 0) {
                    total += a;
                    sumForward += a.referenceFound();
                    sumBackward += a.oursFound();
                    ++compared;
                    kind.agreement += a;
                    ++kind.compared;
                }
                forward = share(a.shared, a.reference);
                backward = share(a.shared, a.ours);
                // Scores by words in disagreement in both directions. For 100 reference words, 90
                // of ours and 80 shared, that is 20 + 10 = 30. Failed reads are not listed.
                if (r.ok() && (a.reference > 0 || a.ours > 0))
                    disagreements.push_back({ double((a.reference - a.shared) + (a.ours - a.shared)),
                        QStringLiteral("%1\t%2\t%3\t(%4 reference words, %5 ours)")
                            .arg(name, forward, backward)
                            .arg(a.reference)
                            .arg(a.ours) });
            }
        }
        if (!quiet)
            std::printf("%s\t%s\t%lld\t%.2f\t%s\t%s\t%s\n", qPrintable(name), failureName(r.failure),
                static_cast<long long>(r.text.size()), millis[i] / repeat, qPrintable(forward),
                qPrintable(backward), qPrintable(r.reason()));
    }
    // The time per file per round is the wall time divided by repeat and then by the number of
    // files.
    std::printf(
        "# files %lld, wall %.3f s (%d round(s), %d thread(s)), %.3f ms per file per round, %lld chars\n",
        static_cast<long long>(files.size()), wallSeconds, repeat, threads,
        1000.0 * wallSeconds / double(repeat) / double(files.size()), chars / repeat);
    std::printf("# cpu %.3f s %s (%.3f ms per file per round)%s\n", cpuSeconds,
        inflate ? "inflating" : "reading", 1000.0 * cpuSeconds / double(repeat) / double(files.size()),
        inflate ? qPrintable(QStringLiteral(", %1 bytes inflated").arg(inflatedBytes / repeat)) : "");
    for (const auto& [outcome, count] : outcomes)
        std::printf("# %s: %d\n", outcome.c_str(), count);
    // Gives the pooled share over all word occurrences, and also the mean of the per-file values,
    // which weighs each file the same.
    if (compared > 0)
        std::printf(
            "# agreement over %d files with a reference: reference words found %s%% (mean per file %.1f%%), "
            "our words found in reference %s%% (mean per file %.1f%%)\n",
            compared, qPrintable(share(total.shared, total.reference)), 100.0 * sumForward / compared,
            qPrintable(share(total.shared, total.ours)), 100.0 * sumBackward / compared);
    for (const auto& [suffix, kind] : kinds)
        std::printf("# .%s: %d files, slowest %.1f ms, agreement over %d: reference words found %s%%, ours "
                    "found %s%%\n",
            suffix.c_str(), kind.files, kind.slowest, kind.compared,
            qPrintable(share(kind.agreement.shared, kind.agreement.reference)),
            qPrintable(share(kind.agreement.shared, kind.agreement.ours)));
    // Sorts by score, highest first, and lists at most `worst` files.
    if (worst > 0 && !disagreements.empty()) {
        std::sort(disagreements.begin(), disagreements.end(),
            [](const Disagreement& a, const Disagreement& b) { return a.score > b.score; });
        std::printf("# most words in disagreement (file, reference words found %%, ours found %%):\n");
        for (std::size_t i = 0; i < disagreements.size() && i < static_cast<std::size_t>(worst); ++i)
            std::printf("#   %s\n", qPrintable(disagreements[i].line));
    }
    return 0;
}
