/*
 * Each Help button shows one fixed message box captioned with the window's short title. The box
 * runs as step 100 of its own reporting procedure, so a box that fails is reported as an
 * application error instead of escaping the click.
 */
#include "shell/commands/HelpMessages.h"

#include "shell/commands/ErrorReport.h"
#include "shell/commands/Prompter.h"

namespace lexomira {

void showPhraseHelp(Prompter& prompter, const QString& shortTitle)
{
    ReportingProcedure procedure(prompter, formLocation("PushButton5_Click"));
    procedure.step(100, [&] {
        prompter.showMessage(shortTitle,
            QStringLiteral(
                "For your information: This software considers \"low-budget job\" to be a two word phrase."));
    });
}

void showMoreLengthsHelp(Prompter& prompter, const QString& shortTitle)
{
    ReportingProcedure procedure(prompter, formLocation("PushButton10_Click"));
    procedure.step(100, [&] {
        prompter.showMessage(shortTitle,
            QStringLiteral(
                "You can list additional numbers separated by comma or space such as: 20, 21, 22, 23"));
    });
}

} // namespace lexomira
