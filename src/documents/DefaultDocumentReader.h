// The reader the program uses: it opens the file itself, chooses the reader by content
// (FormatDetection.h) and, when LibreOffice is installed, converts other word processors' files.
#pragma once

#include "documents/DocumentReader.h"

#include <chrono>
#include <cstddef>
#include <memory>

namespace lexomira {

// The built-in readers, chosen per file by content; when LibreOffice is installed, a file of another
// word processor, recognised by its signature, that no built-in reader reads is converted through it.
std::unique_ptr<DocumentReader> makeDefaultDocumentReader();

// The built-in readers alone.
std::unique_ptr<DocumentReader> makeBuiltInDocumentReader();

// The built-in readers, with `converterProgram` (LibreOffice's command line) for other word processors'
// formats.
std::unique_ptr<DocumentReader> makeDocumentReaderWithConverter(
    const QString& converterProgram, std::chrono::milliseconds timeLimit);

// Reads a document held in memory, chosen by content like the default reader (fuzzing, tests).
DocumentText readDocumentBytes(const char* data, std::size_t size);

} // namespace lexomira
