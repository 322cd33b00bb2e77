/*
 * Collapses every run of spaces, tabs and line feeds into one space and drops runs at the start
 * and end; carriage returns and all other characters are kept.
 */
#include "counting/TextSplitter.h"

namespace lexomira {

QString normalizeDocumentString(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isWordSeparator(c)) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !out.isEmpty())
            out.append(u' ');
        pendingSpace = false;
        out.append(ch);
    }
    return out;
}

} // namespace lexomira
