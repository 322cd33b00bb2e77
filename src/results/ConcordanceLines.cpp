/*
 * Turns occurrences of a concordance into tab-separated lines and hands them to the sink in pieces
 * of about 64 KiB. writeConcordance lists every index in order and passes the list to
 * writeConcordanceLines with the header.
 */
#include "results/ConcordanceLines.h"

#include <numeric>
#include <string>

namespace lexomira {

void writeConcordance(const Concordance& concordance, const Utf8Sink& sink)
{
    std::vector<std::uint32_t> all(concordance.size());
    std::iota(all.begin(), all.end(), 0U);
    writeConcordanceLines(concordance, all, true, sink);
}

void writeConcordanceLines(const Concordance& concordance, const std::vector<std::uint32_t>& occurrences,
    bool header, const Utf8Sink& sink)
{
    std::string out = header ? "document\tleft\tphrase\tright\n" : "";
    for (const std::uint32_t i : occurrences) {
        const ConcordanceLine line = concordance.line(i);
        QString document = line.document;
        for (QChar& c : document) {
            if (c == u'\t' || c == u'\r' || c == u'\n')
                c = u' ';
        }
        // Words hold no tab, CR or LF: those separate words and paragraphs.
        out += (document + u'\t' + line.left + u'\t' + line.phrase + u'\t' + line.right + u'\n')
                   .toStdString();
        // Once 65,536 bytes or more have gathered they go to the sink, so the text held at once
        // stays near one chunk plus a line.
        if (out.size() >= (1U << 16)) {
            sink(out);
            out.clear();
        }
    }
    // The last call hands on the rest, which is an empty string when there were no occurrences and
    // no header, or when the last line filled a chunk exactly.
    sink(out);
}

} // namespace lexomira
