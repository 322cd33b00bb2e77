/*
 * Builds the text of the application's error boxes: project, module and procedure as a location,
 * then the description, a line label and a request to send a screenshot, shown with a warning
 * icon. ReportingProcedure keeps one prompter and location, so each command reports under its own
 * procedure name.
 */
#include "shell/commands/ErrorReport.h"

#include "counting/CountingRun.h"
#include "shell/commands/Prompter.h"

#include <new>

namespace lexomira {

QString errorLocation(const char* module, const char* procedure)
{
    // One procedure name gets a project name of its own; every other procedure gets the default
    // one.
    const char* project
        = qstrcmp(procedure, "GetSubDirectories2016") == 0 ? "DornickTitle2021/08/31" : "Lexomira2021/08/31";
    return QStringLiteral("in %1.%2.%3 ")
        .arg(QLatin1String(project), QLatin1String(module), QLatin1String(procedure));
}

QString formLocation(const char* procedure)
{
    return errorLocation("Form1", procedure);
}

QString applicationErrorText(const QString& location, const QString& description, int lineLabel)
{
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ")
        + QString::number(lineLabel) + QStringLiteral("\r\rPlease email screenshot of this message to ")
        + QLatin1String(kSupportAddress);
}

void reportApplicationError(
    Prompter& prompter, const QString& location, const QString& description, int lineLabel)
{
    prompter.showMessage(QStringLiteral("Application Error"),
        applicationErrorText(location, description, lineLabel), Prompter::Icon::Warning);
}

void reportUnreadableDocuments(Prompter& prompter, const std::vector<DocumentFailure>& failures)
{
    const QString location = errorLocation("Word1", "ReturnDocumentString");
    const auto line = [](const DocumentFailure& failure) {
        return QStringLiteral("The document \"%1\" cannot be opened: %2").arg(failure.path, failure.reason);
    };
    // A folder of pictures and archives must not end a run with a box for every file.
    constexpr std::size_t separateReports = 3;
    // Up to three failures give one box each. Four or more give a single box headed by their
    // count, e.g. "5 documents cannot be opened:", followed by one line per document.
    if (failures.size() <= separateReports) {
        for (const DocumentFailure& failure : failures)
            reportApplicationError(prompter, location, line(failure), 106);
        return;
    }
    QString description = QStringLiteral("%1 documents cannot be opened:").arg(failures.size());
    for (const DocumentFailure& failure : failures)
        description += QStringLiteral("\r\n") + line(failure);
    reportApplicationError(prompter, location, description, 106);
}

void ReportingProcedure::report(int lineLabel, const QString& description)
{
    reportApplicationError(m_prompter, m_location, description, lineLabel);
}

QString ReportingProcedure::describe(const std::exception& e)
{
    // For bad_alloc, the what() text is replaced by a fixed description.
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("Out of memory");
    return QString::fromLocal8Bit(e.what());
}

} // namespace lexomira
