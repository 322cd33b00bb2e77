// The two Help buttons: what the program takes for a phrase of two words, and how further lengths are
// typed into the "More:" field. Each is a reporting procedure of its own.
#pragma once

#include <QString>

namespace lexomira {

class Prompter;

void showPhraseHelp(Prompter& prompter, const QString& shortTitle);
void showMoreLengthsHelp(Prompter& prompter, const QString& shortTitle);

} // namespace lexomira
