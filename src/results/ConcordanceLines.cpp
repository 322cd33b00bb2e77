#include "results/ConcordanceLines.h"

#include <string>

namespace lexomira {

void writeConcordance(const Concordance& concordance, const Utf8Sink& sink)
{
    std::string out = "document\tleft\tphrase\tright\n";
    for (std::size_t i = 0; i < concordance.size(); ++i) {
        const ConcordanceLine line = concordance.line(i);
        QString document = line.document;
        for (QChar& c : document) {
            if (c == u'\t' || c == u'\r' || c == u'\n')
                c = u' ';
        }
        // Words hold no tab, CR or LF: those separate words and paragraphs.
        out += (document + u'\t' + line.left + u'\t' + line.phrase + u'\t' + line.right + u'\n')
                   .toStdString();
        if (out.size() >= (1U << 16)) {
            sink(out);
            out.clear();
        }
    }
    sink(out);
}

} // namespace lexomira
