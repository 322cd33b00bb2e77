// Merging the sorted rows of counts over consecutive ranges of first words (see FirstWords) into the
// rows one count over all of them gives: the passes of a bounded count (from files) and the ranges a
// count sorts on threads of its own (in memory) are merged here.
#pragma once

#include "counting/PhraseTable.h"
#include "counting/Vocabulary.h"

#include <cstddef>
#include <queue>
#include <span>
#include <vector>

namespace lexomira {

// Least frequent first; among equals, the ranges in the order of their words, unless words with
// characters below the space make the joined phrases' order differ from the words' order. Each source
// holds the rows of one range, in the list's order, and offers atEnd(), row() (its current PhraseRow)
// and advance(); sources[0] holds the lowest first words. take(source) is called for each row in the
// merged order, before that source advances.
template <typename Source, typename Take>
void mergeRowsOfRanges(std::vector<Source>& sources, std::span<const std::uint32_t> tokens,
    const Vocabulary& vocabulary, const Take& take)
{
    if (!vocabulary.anyInnerControl()) {
        // Each frequency in turn, from every source in order: the rows of a source are in order.
        for (;;) {
            bool any = false;
            std::uint32_t lowest = 0;
            for (const Source& source : sources) {
                if (!source.atEnd() && (!any || source.row().frequency < lowest)) {
                    lowest = source.row().frequency;
                    any = true;
                }
            }
            if (!any)
                return;
            for (Source& source : sources) {
                for (; !source.atEnd() && source.row().frequency == lowest; source.advance())
                    take(source);
            }
        }
    }
    const auto after = [&](std::size_t a, std::size_t b) {
        const PhraseRow ra = sources[a].row();
        const PhraseRow rb = sources[b].row();
        if (ra.frequency != rb.frequency)
            return ra.frequency > rb.frequency;
        return phraseLess(tokens, vocabulary, rb, ra);
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(after)> heads(after);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!sources[i].atEnd())
            heads.push(i);
    }
    while (!heads.empty()) {
        const std::size_t i = heads.top();
        heads.pop();
        take(sources[i]);
        sources[i].advance();
        if (!sources[i].atEnd())
            heads.push(i);
    }
}

} // namespace lexomira
