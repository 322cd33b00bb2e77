// The common failure report: a warning box titled "Application Error" naming what failed, where and on
// which line, after which the reporting procedure goes on with its next statement.
#pragma once

#include <QString>

#include <exception>
#include <vector>

namespace lexomira {

class Prompter;
struct DocumentFailure;

// The address users send screenshots of failure reports to.
inline constexpr char kSupportAddress[] = "support@lexomira.example";

// "in <project>.<module>.<procedure> ", the fixed location text of a reporting procedure.
QString errorLocation(const char* module, const char* procedure);
QString formLocation(const char* procedure); // a procedure of the main window, module Form1

// The report's text: description, CR LF, location, "at line ", label, CR CR, the request for a screenshot.
QString applicationErrorText(const QString& location, const QString& description, int lineLabel);

void reportApplicationError(
    Prompter& prompter, const QString& location, const QString& description, int lineLabel);

// The documents of one counting run that could not be read, as the document reader reports them: one
// report each for up to three, and one report listing them all, each with its reason, for more.
void reportUnreadableDocuments(Prompter& prompter, const std::vector<DocumentFailure>& failures);

// A reporting procedure: each numbered statement runs through step(); a statement that fails is
// reported with its line label and the procedure carries on with the next one.
class ReportingProcedure {
public:
    ReportingProcedure(Prompter& prompter, QString location)
        : m_prompter(prompter)
        , m_location(std::move(location))
    {
    }

    // Runs one statement; false when it failed (and was reported).
    template <class Statement> bool step(int lineLabel, Statement&& statement)
    {
        try {
            statement();
            return true;
        } catch (const std::exception& e) {
            report(lineLabel, describe(e));
        } catch (...) {
            report(lineLabel, QStringLiteral("Unknown failure"));
        }
        return false;
    }

    void report(int lineLabel, const QString& description);

private:
    static QString describe(const std::exception& e);

    Prompter& m_prompter;
    QString m_location;
};

} // namespace lexomira
