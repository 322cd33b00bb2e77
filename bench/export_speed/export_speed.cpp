// Times the three exports of a count's rows: the text file, the workbook and the clipboard text (every
// row checked), each as CPU time of the thread that does it and as wall time, with the peak memory of
// the process after the count and after each export.
//
//     export_speed [--lengths TEXT] [--out DIR] [--cells FILE] [--exports text,workbook,clipboard] PATH...
//
// --cells writes the sheet's cells as tab-separated lines (phrase with its leading space, control
// characters as the _xHHHH_ escapes the workbook holds, word count, frequency) for openpyxl_write.py.
#include "counting/CountingRun.h"
#include "documents/DefaultDocumentReader.h"
#include "filelist/FolderScan.h"
#include "results/FileOutput.h"
#include "results/Renderings.h"
#include "results/Workbook.h"
#include "selection/PhraseLengths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>

namespace {

using namespace lexomira;

// CPU time of the calling thread only, so work done in other threads is not counted.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// ru_maxrss is in kilobytes on Linux. It is the process's high-water mark, so it never falls
// between the lines measure prints.
double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Runs work once and prints its thread CPU time, its wall time and the peak memory after it.
template <class Work> void measure(const char* what, Work&& work)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu = threadCpuSeconds();
    work();
    std::printf("%-34s cpu %7.3f s  wall %7.3f s  peak %7.1f MB\n", what, threadCpuSeconds() - cpu,
        double(wall.nsecsElapsed()) / 1e9, peakMegabytes());
}

void writeCells(const PhraseTable& table, const QString& path)
{
    saveAtomically(path, [&](const Utf8Sink& sink) {
        std::string line;
        for (std::size_t i = 0; i < table.size(); ++i) {
            // Each line starts with a space, in front of the phrase.
            line.assign(1, ' ');
            std::string phrase;
            table.appendPhraseUtf8(i, phrase);
            for (const char c : cellTextForFile(phrase)) {
                const auto u = static_cast<unsigned char>(c);
                // Bytes below 32, except tab and newline, become _xHHHH_, e.g. byte 7 becomes
                // _x0007_.
                if (u < 32 && u != 9 && u != 10) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "_x%04X_", u);
                    line += escape;
                } else {
                    line.push_back(c);
                }
            }
            line += '\t' + std::to_string(table.row(i).words) + '\t' + std::to_string(table.row(i).frequency)
                + '\n';
            sink(line);
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Counts every phrase length from 2 to 19 unless --lengths says otherwise.
    QString lengths = QStringLiteral("2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19");
    QString outFolder, cellsPath;
    QString exports = QStringLiteral("text,workbook,clipboard");
    std::vector<QString> documents;
    const QStringList args = application.arguments().mid(1);
    // Folders are replaced by the documents listWordDocuments finds in them. Every other argument
    // that is not an option is taken as a document as it stands.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--lengths" && i + 1 < args.size())
            lengths = args[++i];
        else if (args[i] == u"--out" && i + 1 < args.size())
            outFolder = args[++i];
        else if (args[i] == u"--exports" && i + 1 < args.size())
            exports = args[++i];
        else if (args[i] == u"--cells" && i + 1 < args.size())
            cellsPath = args[++i];
        else if (QFileInfo(args[i]).isDir()) {
            const auto listed = listWordDocuments(args[i]).documents;
            documents.insert(documents.end(), listed.begin(), listed.end());
        } else
            documents.push_back(args[i]);
    }
    if (documents.empty()) {
        std::fprintf(stderr, "usage: export_speed [--lengths TEXT] [--out DIR] [--cells FILE] PATH...\n");
        return 2;
    }
    // When --out is not given, the exports go to a temporary folder. It is removed when main
    // returns, after the file sizes have been printed.
    QTemporaryDir scratch;
    if (outFolder.isEmpty())
        outFolder = scratch.path();

    const auto reader = makeDefaultDocumentReader();
    CountOptions options;
    options.lengths = chosenPhraseLengths({}, lengths);
    CountResult result;
    // The count is timed by this thread's CPU clock only.
    measure("count (read, count, sort)", [&] { result = countPhrases(documents, options, *reader); });
    std::printf("rows %zu\n", result.table.size());

    // Export names must match exactly between the commas.
    const auto wanted = [&](const char* name) { return exports.split(u',').contains(QLatin1String(name)); };
    if (wanted("text"))
        measure("text file", [&] {
            saveAtomically(QDir(outFolder).filePath(QStringLiteral("results.txt")),
                [&](const Utf8Sink& sink) { writePhraseLines(result.table, sink); });
        });
    // Every row is marked checked, so the workbook and the clipboard text hold all rows.
    const std::vector<bool> allChecked(result.table.size(), true);
    if (wanted("workbook"))
        measure("workbook (.xlsx)", [&] {
            const WorkbookOutcome outcome = writeWorkbook(
                result.table, allChecked, QDir(outFolder).filePath(QStringLiteral("results.xlsx")));
            if (outcome.failure)
                std::fprintf(stderr, "workbook failed: %s\n", qPrintable(outcome.failure->reason));
        });
    std::size_t clipboardLength = 0;
    if (wanted("clipboard"))
        measure("clipboard text",
            [&] { clipboardLength = std::size_t(renderCheckedRows(result.table, allChecked)->size()); });
    // An export that was skipped shows 0: its file is missing, or clipboardLength was never set.
    std::printf("text file %lld bytes, workbook %lld bytes, clipboard text %zu characters\n",
        QFileInfo(QDir(outFolder).filePath(QStringLiteral("results.txt"))).size(),
        QFileInfo(QDir(outFolder).filePath(QStringLiteral("results.xlsx"))).size(), clipboardLength);
    // The cells file is written after all timing, so it does not affect the figures.
    if (!cellsPath.isEmpty())
        writeCells(result.table, cellsPath);
    return 0;
}
