// The rows the counting core gives for one document's text, for tests of what is done with rows.
#pragma once

#include "FakeReader.h"

#include "counting/CountingRun.h"

#include <vector>

namespace lexomira::test {

inline PhraseTable countedTable(const QString& text, std::vector<int> lengths = { 2 })
{
    FakeReader reader;
    reader.texts.insert(QStringLiteral("/t.docx"), text);
    CountOptions options;
    options.lengths = std::move(lengths);
    return countPhrases({ QStringLiteral("/t.docx") }, options, reader).table;
}

} // namespace lexomira::test
