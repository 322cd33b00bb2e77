// Writing an output file whole or not at all: the new content goes to a temporary file beside the
// target, which replaces the target only when everything was written, so a failure part-way (a full
// disk, a folder that vanished, a read-only target) leaves the old file as it was.
#pragma once

#include "results/Renderings.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

namespace lexomira {

// What went wrong while saving, for the error report: the step that failed and the reason in words.
struct SaveFailure {
    enum class Step { Open, Write, Commit };
    Step step = Step::Open;
    QString reason;
};

// Hands a sink to `produce` and saves what it writes to path. Nothing on success. Once `cancelled` is
// set the rest is dropped and the target is left as it was (a write failure, "interrupted").
std::optional<SaveFailure> saveAtomically(const QString& path,
    const std::function<void(const Utf8Sink&)>& produce, const std::atomic<bool>* cancelled = nullptr);

// Replaces path with the finished file at `finishedPath` (in the same folder), keeping the target's
// permissions when it exists. Nothing on success; the finished file is removed on failure.
std::optional<QString> replaceFile(const QString& finishedPath, const QString& path);

} // namespace lexomira
