// The occurrences of a phrase as text: `lexomira-count --kwic` prints them.
#pragma once

#include "counting/Concordance.h"
#include "results/Renderings.h"

#include <cstdint>
#include <vector>

namespace lexomira {

// Header "document<TAB>left<TAB>phrase<TAB>right", then one line per occurrence, LF line ends: the
// document's path, up to eight words before the phrase, the phrase, up to eight words after it (the
// context stays within the phrase's paragraph and may be empty). Tabs and line ends in a path become
// spaces, so that every occurrence stays one line of four fields.
void writeConcordance(const Concordance& concordance, const Utf8Sink& sink);
// The lines of the given occurrences (indexes into the concordance) in that order, the same way, with the
// header line only when asked for.
void writeConcordanceLines(const Concordance& concordance, const std::vector<std::uint32_t>& occurrences,
    bool header, const Utf8Sink& sink);

} // namespace lexomira
