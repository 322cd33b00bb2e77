// The cost of ranges and of "Show occurrences" on a corpus.
//
//     occurrences_speed [--lengths 2,3] [--rows 3] [--range-rounds 5] PATH...
//
// PATH: documents or folders. First, with --range-rounds N, the documents' texts are read once and
// counted from memory on one thread N times with and N times without ranges, in turns, with the
// automatic method and with the suffix array forced: the fastest of each shows what counting ranges adds to
// tokenising and counting (reading the files, which ranges do not touch, left out). Then the documents are
// counted like the window (lengths from
// --lengths, default 2) and for the most frequent rows it prints the occurrences, the time to find
// them, the time to open the window with its first rows painted, and the time to write the lines
// of `lexomira-count --kwic`.

#include "../../tests/support/FakeReader.h"
#include "counting/Concordance.h"
#include "counting/CountingRun.h"
#include "documents/DefaultDocumentReader.h"
#include "documents/DocumentReader.h"
#include "filelist/FolderScan.h"
#include "results/ConcordanceLines.h"
#include "selection/PhraseLengths.h"
#include "shell/OccurrencesDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTableView>

#include <QHash>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace lexomira;

namespace {

double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void timeRanges(const std::vector<QString>& documents, const std::vector<int>& lengths, int rounds,
    const DocumentReader& files)
{
    // Texts read before, so that timed counts leave out reading the files.
    test::FakeReader memory;
    for (const QString& path : documents) {
        const DocumentText text = files.read(path);
        if (text.ok())
            memory.texts.insert(path, text.text);
    }
    const struct {
        const char* name;
        CountingMethod method;
    } methods[]
        = { { "automatic", CountingMethod::Automatic }, { "suffix array", CountingMethod::SuffixArray } };
    for (const auto& [name, method] : methods) {
        double fastest[2] = { 1e300, 1e300 };
        std::size_t rows[2] = {};
        for (int round = 0; round < rounds; ++round) {
            for (const bool ranges : { false, true }) {
                CountOptions options;
                options.lengths = lengths;
                options.jobs = 1;
                options.method = method;
                options.ranges = ranges;
                // One thread counts (jobs = 1): its own processor time is what the count costs, however
                // busy the machine is.
                const double before = threadMilliseconds();
                const CountResult result = countPhrases(documents, options, memory);
                fastest[ranges] = std::min(fastest[ranges], threadMilliseconds() - before);
                rows[ranges] = result.table.size();
            }
        }
        std::printf("tokenise and count from memory (%s), processor time of one thread, least of %d: without "
                    "ranges %.1f ms, with ranges %.1f ms (%+.1f%%), %zu rows\n",
            name, rounds, fastest[0], fastest[1], 100 * (fastest[1] / fastest[0] - 1), rows[1]);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString lengths = QStringLiteral("2");
    int rows = 3;
    int rangeRounds = 0;
    std::vector<QString> documents;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--lengths") && i + 1 < args.size())
            lengths = args[++i];
        else if (args[i] == QLatin1String("--rows") && i + 1 < args.size())
            rows = args[++i].toInt();
        else if (args[i] == QLatin1String("--range-rounds") && i + 1 < args.size())
            rangeRounds = args[++i].toInt();
        else if (QFileInfo(args[i]).isDir()) {
            const FolderScan scan = listWordDocuments(args[i], {}, FolderScanNames::AllDocuments);
            documents.insert(documents.end(), scan.documents.begin(), scan.documents.end());
        } else
            documents.push_back(args[i]);
    }
    const auto reader = makeBuiltInDocumentReader();
    CountOptions options;
    options.lengths = chosenPhraseLengths({}, lengths);
    if (rangeRounds > 0)
        timeRanges(documents, options.lengths, rangeRounds, *reader);
    QElapsedTimer timer;
    timer.start();
    const CountResult result = countPhrases(documents, options, *reader);
    std::printf("%zu documents, %zu rows, counted in %lld ms\n", result.documentsRead, result.table.size(),
        static_cast<long long>(timer.elapsed()));

    QWidget owner;
    for (int k = 0; k < rows && std::size_t(k) < result.table.size(); ++k) {
        const std::size_t row = result.table.size() - 1 - std::size_t(k);
        timer.restart();
        Concordance concordance = Concordance::ofRow(result.table, row);
        const qint64 found = timer.nsecsElapsed();
        const std::size_t occurrences = concordance.size();
        auto* dialog = new OccurrencesDialog(std::move(concordance), &owner);
        dialog->show();
        dialog->list()->grab(); // paints the visible rows
        const qint64 opened = timer.nsecsElapsed();
        timer.restart();
        std::size_t bytes = 0;
        writeConcordance(Concordance::ofText(result.table, result.table.phrase(row)),
            [&](std::string_view piece) { bytes += piece.size(); });
        const qint64 printed = timer.nsecsElapsed();
        std::printf("\"%s\": %zu occurrences, found in %.1f ms, window open and painted in %.1f ms; "
                    "--kwic lines (%zu bytes) in %.1f ms\n",
            qPrintable(result.table.phrase(row)), occurrences, found / 1e6, opened / 1e6, bytes,
            printed / 1e6);
        dialog->close();
        QCoreApplication::processEvents();
    }
    return 0;
}
