/*
 * Runs the checks of a count on this object's thread, clears the results and hands paths, lengths
 * and limits to the CountingJob, whose finished call brings finishCounting back here to report and
 * fill. m_inProgress blocks a second start until endCounting. m_running marks only the stretch in
 * which stopCounting acts. m_closing makes the end skip everything but endBusy. Every path out of
 * start and finishCounting ends in endCounting.
 */
#include "shell/commands/CountingCommand.h"

#include "documents/DocumentReader.h"
#include "filelist/DocumentListModel.h"
#include "results/ResultsModel.h"
#include "shell/commands/ErrorReport.h"
#include "shell/commands/PhraseLengthChoice.h"
#include "shell/commands/Prompter.h"

#include <algorithm>
#include <limits>

namespace lexomira {

CountingCommand::CountingCommand(Services services, const DocumentListModel& documents,
    const PhraseLengthChoice& lengths, ResultsModel& results, CommandWindow window, CountingDisplay display,
    QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_documents(documents)
    , m_lengths(lengths)
    , m_results(results)
    , m_window(std::move(window))
    , m_display(std::move(display))
{
    m_job.setProgress([this](const CountProgress& progress) { m_display.showProgress(progress); });
}

CountingCommand::~CountingCommand()
{
    // Cancelling before waiting lets the worker stop after its current documents instead of
    // finishing the whole count.
    m_job.cancel();
    m_job.wait();
}

void CountingCommand::message(const QString& text)
{
    m_services.prompter->showMessage(m_window.shortTitle(), text);
}

bool CountingCommand::askToProceedIfWordOpen()
{
    if (!m_services.reader->isOutsideApplicationRunning())
        return true;
    return m_services.prompter->askYesNo(m_window.shortTitle(),
        QStringLiteral("Word may be open. It is recommended that you close Word first. Use "
                       "Ctrl+Alt+Del > Task Manager > WINWORD.EXE if necessary.\r\n\r\n"
                       "Would you like to proceed anyway?"));
}

void CountingCommand::startCounting()
{
    start(0);
}

void CountingCommand::listSharedPassages(std::uint32_t minimumWords)
{
    // start treats 0 as an ordinary count, so a passage listing asks for at least one word.
    start(std::max<std::uint32_t>(minimumWords, 1));
}

void CountingCommand::start(std::uint32_t passageMinimumWords)
{
    // Set before the first prompt, so a second start during the checks or the run returns here.
    if (m_inProgress)
        return;
    m_inProgress = true;
    ReportingProcedure procedure(*m_services.prompter, formLocation("PushButton7_Click"));

    bool proceed = true;
    procedure.step(104, [&] { proceed = askToProceedIfWordOpen(); });
    // Early returns go through endCounting too, clearing m_inProgress and emitting countingEnded
    // though nothing ran.
    if (!proceed)
        return endCounting();
    if (m_documents.count() == 0) {
        message(QStringLiteral("No files added."));
        return endCounting();
    }
    std::vector<int> lengths;
    const bool passages = passageMinimumWords > 0;
    if (!passages) {
        // Only an ordinary count reads the chosen lengths. A passage run leaves lengths empty, and
        // the check below lets that through.
        procedure.step(114, [&] {
            if (!m_lengths.moreText().isEmpty())
                m_display.showBusyPointer();
            lengths = m_lengths.lengths();
        });
    }
    if (lengths.empty() && !passages) {
        message(QStringLiteral("You forgot to select number of phrases."));
        m_display.showDefaultPointer();
        return endCounting();
    }
    // The matching endBusy is in finishCounting, on each of its three paths.
    procedure.step(150, [&] { m_results.clear(); });
    m_window.beginBusy();

    CountOptions options;
    options.lengths = std::move(lengths);
    if (m_display.addOptions)
        m_display.addOptions(options);
    // Set after addOptions, so the stored memory limit and the passage minimum override anything
    // addOptions may have set.
    options.memoryLimit = memoryLimitSetting(*m_services.settings);
    options.passageMinimumWords = passageMinimumWords;
    const QStringList& paths = m_documents.paths();
    m_running = true;
    m_clock.start();
    m_runDocuments = std::size_t(paths.size());
    m_listingPassages = passages;
    m_display.runStarted(m_runDocuments);
    m_job.start(std::vector<QString>(paths.begin(), paths.end()), std::move(options), *m_services.reader,
        this, [this](const std::shared_ptr<CountingOutcome>& outcome) { finishCounting(outcome); });
}

void CountingCommand::stopCounting()
{
    // The readers finish their documents first; the busy rules hold until the run has ended.
    if (!m_running)
        return;
    m_job.cancel();
    m_display.stopRequested();
}

void CountingCommand::close()
{
    m_closing = true;
    m_job.cancel();
}

void CountingCommand::finishCounting(const std::shared_ptr<CountingOutcome>& outcome)
{
    // The outcome is posted at the end of the thread's work, so this join waits only for the
    // thread to return.
    m_job.wait();
    if (m_closing) {
        m_window.endBusy();
        return endCounting();
    }
    RunSummary summary;
    // A cancel that arrives after the count has finished, but before this call, still marks the
    // run stopped, so its rows are dropped.
    summary.stopped = m_job.isCancelled();
    summary.documents = m_runDocuments;
    summary.passages = m_listingPassages;
    summary.read = outcome->result.documentsRead;
    summary.failed = outcome->result.failures.size();
    summary.phrases = summary.stopped ? 0 : outcome->result.table.size();
    summary.elapsedMilliseconds = m_clock.elapsed();
    ReportingProcedure procedure(*m_services.prompter, formLocation("PushButton7_Click"));
    if (outcome->failure)
        procedure.report(164, *outcome->failure);
    // The documents that could not be read, in list order, as their reader would report them.
    reportUnreadableDocuments(*m_services.prompter, outcome->result.failures);
    if (summary.stopped) {
        // A stopped run lists nothing: its rows would count only some of the documents.
        m_running = false;
        m_display.runEnded(summary);
        m_window.endBusy();
        return endCounting();
    }
    // The time the reports stayed open is the user's, not the count's.
    QElapsedTimer filling;
    filling.start();
    m_display.showPhase(CountPhase::Filling);
    const std::size_t rows = outcome->result.table.size();
    procedure.step(270, [&] { m_results.setTable(std::move(outcome->result.table)); });
    m_running = false;
    // The filling time is added to the count's time: e.g. 4,000 ms counting and 300 ms filling
    // give 4,300 ms in the summary.
    summary.elapsedMilliseconds += filling.elapsed();
    m_display.runEnded(summary);
    if (rows > std::size_t(std::numeric_limits<int>::max())) // a list view counts its rows in int
        message(QStringLiteral("The list shows the first 2,147,483,647 of %1 rows.").arg(rows));
    m_window.endBusy();
    // endBusy comes first, so the normal pointer shows while the box waits.
    message(QStringLiteral("Done."));
    endCounting();
}

void CountingCommand::endCounting()
{
    // Cleared before the signal, so a slot on countingEnded may start another run.
    m_inProgress = false;
    Q_EMIT countingEnded();
}

} // namespace lexomira
