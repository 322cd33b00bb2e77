// The checks every reader's corpus test makes on the real documents beside the project.
#pragma once

#include "WordAgreement.h"

#include "documents/DocumentReader.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>

namespace lexomira::test {

struct CorpusSweep {
    int files = 0; // files the reader family took
    int withText = 0; // of those, files whose text holds more than a paragraph mark
    WordAgreement agreement;
};

// Reads every file of <corpus>/real that `belongs` picks (by content), expecting text, or the failure
// `expectedFailures` names for it; a failure must say why and a text must end with a paragraph mark.
// The texts are compared with <corpus>/real-text/<name>.txt and the agreement summed.
CorpusSweep sweepCorpus(const QString& corpus, const std::function<bool(const QByteArray& bytes)>& belongs,
    const QHash<QString, ReadFailure>& expectedFailures = {});

// The entry names of a zip archive held in memory, or nothing when it does not open.
std::optional<QStringList> zipEntryNames(const QByteArray& bytes);

struct CorpusTextCase {
    const char* file;
    const char16_t* text; // the whole text
};

// Each named file of <corpus>/real must read to exactly the text given.
void expectCorpusTexts(const QString& corpus, std::initializer_list<CorpusTextCase> cases);

} // namespace lexomira::test
