// The optional outside converter: when LibreOffice is installed, a file of another word processor
// (recognised by its signature) that none of the built-in readers and import libraries reads is
// converted to text by a headless LibreOffice with a private, throw-away profile, under a time
// limit, started directly (never through a shell). Formats the built-in readers know, and files of
// no recognised format, never reach it.
#pragma once

#include "documents/DocumentReader.h"

#include <QString>

#include <chrono>
#include <mutex>

namespace lexomira::documents {

class ExternalConverter {
public:
    static constexpr std::chrono::seconds kDefaultTimeLimit { 60 };
    static constexpr qint64 kMaxTextBytes = qint64 { 256 } << 20;

    ExternalConverter(QString program, std::chrono::milliseconds timeLimit);

    // The LibreOffice program on the search path ("soffice", then "libreoffice"), or empty.
    static QString findLibreOffice();

    // Converts one document to text: one paragraph per line of the converter's output, each ending
    // with CR. A converter that fails, times out or writes nothing gives UnsupportedFormat with
    // the reason. Conversions run one at a time.
    DocumentText convert(const QString& path) const;

private:
    QString m_program;
    std::chrono::milliseconds m_timeLimit;
    mutable std::mutex m_oneAtATime;
};

} // namespace lexomira::documents
