#include "results/FileOutput.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lexomira {

std::optional<SaveFailure> saveAtomically(const QString& path,
    const std::function<void(const Utf8Sink&)>& produce, const std::atomic<bool>* cancelled)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return SaveFailure { SaveFailure::Step::Open, file.errorString() };
    // The sink keeps the first failure and drops everything after it.
    std::optional<QString> writeError;
    produce([&](std::string_view piece) {
        if (writeError)
            return;
        if (cancelled && cancelled->load(std::memory_order_relaxed)) {
            writeError = QStringLiteral("interrupted");
            return;
        }
        if (file.write(piece.data(), qint64(piece.size())) != qint64(piece.size()))
            writeError = file.errorString();
    });
    if (!writeError && cancelled && cancelled->load(std::memory_order_relaxed))
        writeError = QStringLiteral("interrupted");
    if (writeError) {
        file.cancelWriting();
        return SaveFailure { SaveFailure::Step::Write, *writeError };
    }
    if (!file.commit())
        return SaveFailure { SaveFailure::Step::Commit, file.errorString() };
    return std::nullopt;
}

std::optional<QString> replaceFile(const QString& finishedPath, const QString& path)
{
    if (QFile::exists(path))
        QFile::setPermissions(finishedPath, QFile::permissions(path));
    if (std::rename(QFile::encodeName(finishedPath).constData(), QFile::encodeName(path).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(finishedPath);
        return reason;
    }
    return std::nullopt;
}

} // namespace lexomira
