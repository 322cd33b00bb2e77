/*
 * Runs the sample command under one error-reporting procedure. Loading the samples and asking
 * about their folder form step 100. The phrase-length choice for samples follows and is handed the
 * same procedure.
 */
#include "shell/commands/SamplesCommand.h"

#include "shell/commands/ErrorReport.h"
#include "shell/commands/PhraseLengthChoice.h"
#include "shell/commands/SampleFiles.h"

namespace lexomira {

SamplesCommand::SamplesCommand(Services services, DocumentListModel& documents, PhraseLengthChoice& lengths)
    : m_services(std::move(services))
    , m_documents(documents)
    , m_lengths(lengths)
{
}

void SamplesCommand::loadSamples()
{
    ReportingProcedure procedure(*m_services.prompter, formLocation("PushButton11_Click"));
    procedure.step(100, [&] {
        addSampleFiles(m_documents, *m_services.settings, m_services.programFolder, *m_services.prompter,
            m_services.urlOpener, m_services.shortTitle());
    });
    m_lengths.chooseSampleLengths(procedure);
}

} // namespace lexomira
