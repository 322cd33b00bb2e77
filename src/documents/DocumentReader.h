// The one interface through which the counting run gets a document's text, and the result every
// reader returns. The reader that chooses a format by content is in DefaultDocumentReader.h.
// Readers return Word's whole-document text of the main story: CR (13) ends every paragraph,
// tab 9, line break 11, page break 12, column break 14, cell and row ends CR followed by 7.
#pragma once

#include <QString>

namespace lexomira {

enum class ReadFailure {
    None,
    NotFound, // the path names no file
    Unreadable, // the file exists but cannot be opened or read (permissions, I/O error)
    UnsupportedFormat, // the content is not a format any reader knows
    PasswordProtected, // encrypted package or encrypted document
    Damaged, // the format is known but the file is broken: detail says what and where
};

// The text of one document, or why there is none.
struct DocumentText {
    QString text;
    ReadFailure failure = ReadFailure::None;
    QString detail; // for a failure: what and where, e.g. "word/document.xml: mismatched tag at line 3"
    bool unknownToBuiltInReaders
        = false; // UnsupportedFormat of another word processor, which an outside converter reads

    bool ok() const { return failure == ReadFailure::None; }
    // "damaged: word/document.xml: mismatched tag at line 3", "password-protected", "not found", ...
    QString reason() const;

    static DocumentText success(QString text) { return { std::move(text), ReadFailure::None, {} }; }
    static DocumentText error(ReadFailure failure, QString detail = {})
    {
        return { {}, failure, std::move(detail) };
    }
    static DocumentText unknownFormat(QString detail)
    {
        return { {}, ReadFailure::UnsupportedFormat, std::move(detail), true };
    }
};

class DocumentReader {
public:
    virtual ~DocumentReader() = default;

    // Reads one document. Must be safe to call from several threads at once.
    virtual DocumentText read(const QString& path) const = 0;

    // Whether an outside application this reader depends on is running now (asked before a run).
    virtual bool isOutsideApplicationRunning() const { return false; }

    // Whether the reader can read documents at all on this machine.
    virtual bool isAvailable() const { return true; }
};

} // namespace lexomira
