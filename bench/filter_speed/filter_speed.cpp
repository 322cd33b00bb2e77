// Times the results list's filter and sort in the real window: rows are counted from generated text
// (or from documents), put in the list, and then the filter field gets one key at a time. Each figure is
// the time from the key press until the list has been filtered (on its worker) and painted again.
//
//     filter_speed [--rows N] [--filter TEXT] [--lengths TEXT] [PATH...]
//
// Without PATH the text is generated: words made of syllables, Zipf-weighted, until the count gives at
// least N rows (default 1,000,000).
#include "../WindowBench.h"

#include "counting/CountingRun.h"
#include "documents/DefaultDocumentReader.h"
#include "documents/DocumentReader.h"
#include "filelist/FolderScan.h"
#include "results/ResultsModel.h"
#include "results/RowWindowModel.h"
#include "results/ShownResultsModel.h"
#include "selection/PhraseLengths.h"
#include "shell/MainWindow.h"
#include "shell/SystemClipboard.h"
#include "shell/commands/FileChooser.h"
#include "shell/commands/Prompter.h"
#include "shell/commands/SettingsStore.h"
#include "shell/commands/SpreadsheetLauncher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

using namespace lexomira;
using namespace lexomira::bench;

// Serves generated documents from memory.
class GeneratedReader : public DocumentReader {
public:
    std::vector<QString> texts;
    DocumentText read(const QString& path) const override
    {
        return DocumentText::success(texts[std::size_t(path.toInt())]);
    }
    bool isOutsideApplicationRunning() const override { return false; }
    bool isAvailable() const override { return true; }
};

// One document of generated text: 100,000 words in paragraphs of 5 to 40 words.
QString generatedDocument(std::mt19937& random, const std::vector<QString>& vocabulary)
{
    // Zipf-like: the rank is drawn from a power law over the vocabulary.
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const auto word = [&] {
        const double u = uniform(random);
        const auto rank = std::size_t(std::pow(double(vocabulary.size()), u)) - 1;
        return vocabulary[std::min(rank, vocabulary.size() - 1)];
    };
    QString text;
    for (int words = 0; words < 100000;) {
        const int paragraph = std::uniform_int_distribution<int>(5, 40)(random);
        for (int w = 0; w < paragraph; ++w, ++words) {
            text += word();
            text += u' ';
        }
        text += u'\r';
    }
    return text;
}

std::vector<QString> syllableWords(std::mt19937& random, int count)
{
    static const char* const syllables[] = { "ka", "to", "re", "mi", "sa", "lo", "ne", "ru", "the", "an",
        "in", "or", "ve", "di", "po", "lu", "ste", "qua", "ber", "ion" };
    std::vector<QString> words;
    for (int i = 0; i < count; ++i) {
        QString word;
        const int parts = std::uniform_int_distribution<int>(1, 4)(random);
        for (int p = 0; p < parts; ++p)
            word += QLatin1String(syllables[std::uniform_int_distribution<int>(0, 19)(random)]);
        words.push_back(word);
    }
    return words;
}

void settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// Sends one key to the widget and returns the milliseconds until the list, filtered or sorted on its
// worker, has been painted again with all its rows.
double press(QWidget* field, QTableView* list, ShownResultsModel& shown, Qt::Key key, const QString& text)
{
    QElapsedTimer clock;
    clock.start();
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &event);
    while (shown.isUpdating())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    list->viewport()->repaint();
    settle();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    std::size_t wantedRows = 1000000;
    QString filter = QStringLiteral("the ka");
    QString lengths = QStringLiteral("2 3 4");
    QStringList documents;
    const QStringList args = application.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--rows" && i + 1 < args.size())
            wantedRows = args[++i].toULongLong();
        else if (args[i] == u"--filter" && i + 1 < args.size())
            filter = args[++i];
        else if (args[i] == u"--lengths" && i + 1 < args.size())
            lengths = args[++i];
        else if (QFileInfo(args[i]).isDir())
            documents += listWordDocuments(args[i]).documents;
        else
            documents.append(args[i]);
    }

    CountOptions options;
    options.lengths = chosenPhraseLengths({}, lengths);
    QElapsedTimer clock;
    clock.start();
    CountResult counted;
    if (documents.isEmpty()) {
        GeneratedReader reader;
        std::mt19937 random(1);
        const std::vector<QString> vocabulary = syllableWords(random, 20000);
        std::vector<QString> paths;
        while (counted.table.size() < wantedRows) {
            for (int more = 0; more < 4; ++more) {
                paths.push_back(QString::number(reader.texts.size()));
                reader.texts.push_back(generatedDocument(random, vocabulary));
            }
            counted = countPhrases(paths, options, reader);
        }
    } else {
        const auto reader = makeDefaultDocumentReader();
        counted = countPhrases(std::vector<QString>(documents.begin(), documents.end()), options, *reader);
    }
    std::printf("rows: %zu (counted in %.1f s)\n", counted.table.size(), double(clock.elapsed()) / 1000);

    BenchShell shell;
    MainWindow window(shell.services());
    window.startUp();
    window.showCentred();
    settle();
    auto* list = window.findChild<QTableView*>(QStringLiteral("ListView2"));
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("FilterField"));
    auto& shown = *qobject_cast<ShownResultsModel*>(&qobject_cast<RowWindowModel*>(list->model())->source());
    window.results().setTable(std::move(counted.table));
    settle();

    const auto report = [&](const QString& what, double ms) {
        std::printf("%-34s %8.1f ms  %9d rows shown\n", qPrintable(what), ms, shown.rowCount());
    };
    // Typing the filter key by key.
    QString typed;
    for (const QChar c : filter) {
        typed += c;
        report(QStringLiteral("type \"%1\"").arg(typed),
            press(field, list, shown, Qt::Key(c.toUpper().unicode()), c));
    }
    // Taking keys back widens the filter: every row is looked at again.
    while (!typed.isEmpty()) {
        typed.chop(1);
        report(QStringLiteral("backspace to \"%1\"").arg(typed),
            press(field, list, shown, Qt::Key_Backspace, {}));
    }
    for (const QChar c : filter.right(2)) {
        typed += c;
        report(QStringLiteral("type \"%1\"").arg(typed),
            press(field, list, shown, Qt::Key(c.toUpper().unicode()), c));
    }
    field->clear();
    settle();

    // Sorting by each column, both ways, as a header click does it.
    for (const int column : { 0, 1, 2 }) {
        for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
            clock.restart();
            shown.sort(column, order);
            shown.finishUpdating();
            list->viewport()->repaint();
            settle();
            report(QStringLiteral("sort column %1 %2")
                       .arg(column)
                       .arg(order == Qt::AscendingOrder ? "up" : "down"),
                double(clock.nsecsElapsed()) / 1e6);
        }
    }
    typed.clear();
    for (const QChar c : filter) {
        typed += c;
        report(QStringLiteral("sorted, type \"%1\"").arg(typed),
            press(field, list, shown, Qt::Key(c.toUpper().unicode()), c));
    }
    return 0;
}
