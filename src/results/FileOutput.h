// Writing an output file whole or not at all: the new content goes to a temporary file beside the
// target, which replaces the target only when everything was written, so a failure part-way (a full
// disk, a folder that vanished, an interruption) leaves the old file as it was. A link is followed to
// the file it names, which is replaced there; a device or a pipe is written as it is, never replaced.
#pragma once

#include "results/Renderings.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <string_view>

namespace lexomira {

// What went wrong while saving, for the error report: the step that failed and the reason in words.
struct SaveFailure {
    enum class Step { Open, Write, Commit };
    Step step = Step::Open;
    QString reason;
};

// The file an output goes to, found from its path before anything is written.
class OutputFile {
public:
    // Links are followed to the file they name (also a link that names no file yet); /dev/stdout,
    // /dev/stderr and /dev/fd/N name this process's own descriptors.
    explicit OutputFile(const QString& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Why the target cannot be written (a folder, a folder that is missing or read-only, a read-only
    // file), found without changing anything; nothing when it can be.
    std::optional<QString> problem() const;

    // Opens where the bytes go: a new temporary file beside a regular target (or where a new one is to
    // be), the target itself when it is a device, a pipe or a descriptor. The reason on failure.
    std::optional<QString> open();
    // True when the target is a regular file replaced at commit: the temporary file may then be
    // written by name (temporaryPath) instead of through write.
    bool replacesFile() const { return m_kind == Kind::Replace; }
    QByteArray temporaryPath() const { return m_temporary; }
    // Writes bytes after those written before; the system's reason on failure. A pipe closed by its
    // reader ends the output: the rest is dropped without a failure.
    std::optional<QString> write(std::string_view bytes);
    // Makes what was written the target's content. The reason on failure, when the target is left
    // as it was.
    std::optional<QString> commit();
    // Drops what was written: the temporary file is removed and the target left as it was.
    void discard();

private:
    enum class Kind { Replace, InPlace, Descriptor, Refused };
    std::optional<QString> flush();

    Kind m_kind = Kind::Replace;
    QByteArray m_target; // the file to replace or open, links followed
    int m_ownDescriptor = -1; // Descriptor: the descriptor the path names
    QString m_refusal; // Refused: why
    QByteArray m_temporary;
    int m_descriptor = -1;
    bool m_pipeClosed = false;
    std::string m_buffer;
};

// Hands a sink to `produce` and saves what it writes to path. Nothing on success. Once `cancelled` is
// set the rest is dropped and the target is left as it was (a write failure, "interrupted").
std::optional<SaveFailure> saveAtomically(const QString& path,
    const std::function<void(const Utf8Sink&)>& produce, const std::atomic<bool>* cancelled = nullptr);

// Removes the temporary files that processes no longer running left in folder: those named with
// `prefix` followed by the process number and a dash.
void removeStaleTemporaryFiles(const QByteArray& folder, const QByteArray& prefix);

} // namespace lexomira
