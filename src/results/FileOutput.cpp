/*
 * Resolves an output path to what it really names, then writes there through a buffer. The
 * constructor follows links and classifies the target as a regular file to replace, a device or
 * pipe to write in place, one of this process's descriptors, or a refusal. open makes a temporary
 * file beside a replaced target; write buffers up to 1 MiB; commit flushes, syncs, closes and
 * renames over the target; discard removes the temporary file. saveAtomically drives that order
 * around a producer.
 */
#include "results/FileOutput.h"

#include <QFile>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lexomira {
namespace {

constexpr int kMostLinks = 40; // as the system's own limit on links in a path
constexpr std::size_t kBufferSize = 1 << 20;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The whole text must parse as an int: "12" gives 12, while "12a", "" or a value past int's range
// give nothing.
std::optional<int> wholeNumber(std::string_view text)
{
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The descriptor of this process that a path names: /dev/stdout, /dev/stderr, /dev/fd/N or
// /proc/self/fd/N (also with this process's number).
std::optional<int> ownDescriptorNamed(std::string_view path)
{
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    // /proc/<pid>/fd/ with this process's own number names the same descriptors as /proc/self/fd/.
    // A path that matches a folder but ends in no number, such as /dev/fd/7x, gives nothing
    // without trying the other folders.
    const std::string ownProcess = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (const std::string_view folder :
        { std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"), std::string_view(ownProcess) }) {
        if (path.substr(0, folder.size()) == folder)
            return wholeNumber(path.substr(folder.size()));
    }
    return std::nullopt;
}

QByteArray folderOf(const QByteArray& path)
{
    // With no slash the folder is the current one; a name directly under the root, such as
    // /out.tsv, gives "/" instead of an empty folder name.
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray suffixOf(const QByteArray& path)
{
    // The dot must come after the first character of the last name: "/a/b.tsv" gives ".tsv", while
    // "/a/.hidden" and "a.b/c" give nothing.
    const qsizetype dot = path.lastIndexOf('.');
    return dot > path.lastIndexOf('/') + 1 ? path.mid(dot) : QByteArray();
}

// Loops because write may take fewer bytes than asked. An interrupted call is retried, and a write
// of zero bytes counts as EIO so the loop cannot spin.
bool writeAll(int descriptor, std::string_view bytes, int& error)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

// True when the process numbered by the text after prefix in name is gone.
bool isOfEndedProcess(std::string_view name, std::string_view prefix)
{
    if (name.substr(0, prefix.size()) != prefix)
        return false;
    name.remove_prefix(prefix.size());
    // Names look like <prefix><pid>-<rest>; without a dash, with a non-positive number or with
    // this process's own number, nothing is removed. kill with signal 0 sends nothing; only ESRCH
    // counts as gone, so EPERM from a live process of another user keeps the file.
    const std::size_t dash = name.find('-');
    const auto pid = wholeNumber(name.substr(0, dash));
    if (dash == std::string_view::npos || !pid || *pid <= 0 || *pid == getpid())
        return false;
    return kill(pid_t(*pid), 0) != 0 && errno == ESRCH;
}

} // namespace

OutputFile::OutputFile(const QString& path)
{
    QByteArray current = QFile::encodeName(path);
    // An empty encoded path is refused as a file that does not exist.
    if (current.isEmpty()) {
        m_kind = Kind::Refused;
        m_refusal = systemReason(ENOENT);
        return;
    }
    // Each pass looks at one path: one of this process's descriptors, a missing entry, a non-link,
    // or a link whose text becomes the next path. At most kMostLinks links are followed before
    // ELOOP.
    for (int links = 0;; ++links) {
        if (const auto descriptor = ownDescriptorNamed(current.toStdString())) {
            m_kind = Kind::Descriptor;
            m_ownDescriptor = *descriptor;
            return;
        }
        struct stat info { };
        if (lstat(current.constData(), &info) != 0) {
            // A new file (its folder is checked when it is made), or a path that cannot be reached.
            m_target = current;
            // ENOENT keeps Kind::Replace, so a new file is created. A link naming no file yet ends
            // here too, and the new file is made where the link points.
            if (errno != ENOENT) {
                m_kind = Kind::Refused;
                m_refusal = systemReason(errno);
            }
            return;
        }
        if (!S_ISLNK(info.st_mode)) {
            m_target = current;
            if (S_ISDIR(info.st_mode)) {
                m_kind = Kind::Refused;
                m_refusal = systemReason(EISDIR);
            } else if (!S_ISREG(info.st_mode)) {
                // A regular file keeps Kind::Replace; anything else that is not a folder (a
                // device, a pipe, a socket) is written in place.
                m_kind = Kind::InPlace;
            }
            return;
        }
        if (links == kMostLinks) {
            m_kind = Kind::Refused;
            m_refusal = systemReason(ELOOP);
            return;
        }
        // A link's st_size is the length of its text; one byte more shows a cut-off read, since
        // only a longer text fills the buffer completely. A size that is not positive tries 255
        // bytes.
        QByteArray linked(qsizetype(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(current.constData(), linked.data(), std::size_t(linked.size()));
        if (length < 0 || length >= linked.size()) {
            m_kind = Kind::Refused;
            m_refusal = systemReason(length < 0 ? errno : ENAMETOOLONG);
            return;
        }
        linked.truncate(length);
        // A relative link text starts from the link's own folder: /out/x naming "y.tsv" leads to
        // /out/y.tsv.
        current = linked.startsWith('/') ? linked : folderOf(current) + '/' + linked;
    }
}

OutputFile::~OutputFile()
{
    discard();
}

std::optional<QString> OutputFile::problem() const
{
    switch (m_kind) {
    case Kind::Refused:
        return m_refusal;
    case Kind::Descriptor:
        // The descriptor must be open and not read-only; a descriptor that is not open makes fcntl
        // fail.
        if (const int flags = fcntl(m_ownDescriptor, F_GETFL); flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
            return systemReason(EBADF);
        return std::nullopt;
    case Kind::InPlace:
        if (access(m_target.constData(), W_OK) != 0)
            return systemReason(errno);
        return std::nullopt;
    case Kind::Replace:
        break;
    }
    // A file the user may not write is not replaced; the folder must take a new file.
    if (access(m_target.constData(), F_OK) == 0 && access(m_target.constData(), W_OK) != 0)
        return systemReason(errno);
    // The rename needs a real folder in which this user may create and look up entries.
    const QByteArray folder = folderOf(m_target);
    struct stat info { };
    if (stat(folder.constData(), &info) != 0)
        return systemReason(errno);
    if (!S_ISDIR(info.st_mode))
        return systemReason(ENOTDIR);
    if (access(folder.constData(), W_OK | X_OK) != 0)
        return systemReason(errno);
    return std::nullopt;
}

std::optional<QString> OutputFile::open()
{
    if (const auto reason = problem())
        return reason;
    m_buffer.reserve(kBufferSize);
    if (m_kind == Kind::Descriptor) {
        // The copy is numbered 3 or above and closes on exec, so commit and discard close the copy
        // and never standard output or standard error themselves.
        m_descriptor = fcntl(m_ownDescriptor, F_DUPFD_CLOEXEC, 3);
        return m_descriptor < 0 ? std::optional(systemReason(errno)) : std::nullopt;
    }
    if (m_kind == Kind::InPlace) {
        m_descriptor = ::open(m_target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        return m_descriptor < 0 ? std::optional(systemReason(errno)) : std::nullopt;
    }
    const QByteArray folder = folderOf(m_target);
    // Temporary names are .lexomira-<pid>-<n> plus the target's suffix; leftovers of ended
    // processes are removed first.
    removeStaleTemporaryFiles(folder, ".lexomira-");
    struct stat existing { };
    const bool exists = stat(m_target.constData(), &existing) == 0;
    const QByteArray stem = folder + "/.lexomira-" + QByteArray::number(getpid()) + '-';
    // O_EXCL makes each try create a new file; a taken name moves on to the next n until n reaches
    // 1000, and any other error stops at once.
    for (int n = 0; m_descriptor < 0; ++n) {
        const QByteArray name = stem + QByteArray::number(n) + suffixOf(m_target);
        m_descriptor = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_descriptor >= 0)
            m_temporary = name;
        else if (errno != EEXIST || n >= 1000)
            return systemReason(errno);
    }
    if (exists) {
        // The replacement keeps the target's permissions (and its owner, when that may be given).
        if (geteuid() == 0 && fchown(m_descriptor, existing.st_uid, existing.st_gid) != 0) { }
        fchmod(m_descriptor, existing.st_mode & 07777);
    }
    return std::nullopt;
}

std::optional<QString> OutputFile::flush()
{
    int error = 0;
    // After a reader closed the pipe nothing more is written, and the buffer is dropped either
    // way.
    const bool written = m_pipeClosed || writeAll(m_descriptor, m_buffer, error);
    m_buffer.clear();
    if (written)
        return std::nullopt;
    // EPIPE ends the output quietly for a device, a pipe or a descriptor; for a replaced file it
    // is a failure.
    if (error == EPIPE && m_kind != Kind::Replace) {
        m_pipeClosed = true;
        return std::nullopt;
    }
    return systemReason(error);
}

std::optional<QString> OutputFile::write(std::string_view bytes)
{
    if (m_descriptor < 0)
        return systemReason(EBADF);
    if (m_pipeClosed)
        return std::nullopt;
    // With the 1 MiB limit, 900 KiB buffered and 200 KiB new, the buffer is flushed and the 200
    // KiB are buffered; a piece of 1 MiB or more bypasses the buffer and is written at once.
    if (m_buffer.size() + bytes.size() > kBufferSize) {
        if (const auto reason = flush())
            return reason;
        if (bytes.size() >= kBufferSize) {
            int error = 0;
            if (writeAll(m_descriptor, bytes, error))
                return std::nullopt;
            if (error == EPIPE && m_kind != Kind::Replace) {
                m_pipeClosed = true;
                return std::nullopt;
            }
            return systemReason(error);
        }
    }
    m_buffer.append(bytes);
    return std::nullopt;
}

std::optional<QString> OutputFile::commit()
{
    if (m_descriptor < 0)
        return systemReason(EBADF);
    // The data is flushed and synced before the close, and the rename comes last, so the target
    // holds either the old content or the whole new one.
    std::optional<QString> reason = flush();
    if (!reason && m_kind == Kind::Replace && fsync(m_descriptor) != 0)
        reason = systemReason(errno);
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    // The descriptor is marked closed first so discard cannot close it twice; an EINTR from close
    // is not taken as a failure.
    if (::close(descriptor) != 0 && !reason && errno != EINTR)
        reason = systemReason(errno);
    if (!reason && m_kind == Kind::Replace && std::rename(m_temporary.constData(), m_target.constData()) != 0)
        reason = systemReason(errno);
    if (reason) {
        discard();
        return reason;
    }
    m_temporary.clear();
    return std::nullopt;
}

void OutputFile::discard()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    m_buffer.clear();
    if (!m_temporary.isEmpty())
        unlink(m_temporary.constData());
    m_temporary.clear();
}

std::optional<SaveFailure> saveAtomically(const QString& path,
    const std::function<void(const Utf8Sink&)>& produce, const std::atomic<bool>* cancelled)
{
    OutputFile file(path);
    if (const auto reason = file.open())
        return SaveFailure { SaveFailure::Step::Open, *reason };
    const auto stopped = [cancelled] { return cancelled && cancelled->load(std::memory_order_relaxed); };
    // The sink keeps the first failure and drops everything after it.
    std::optional<QString> writeError;
    produce([&](std::string_view piece) {
        if (writeError)
            return;
        if (stopped())
            writeError = QStringLiteral("interrupted");
        else
            writeError = file.write(piece);
    });
    // A cancel that arrives after the last piece still discards the output.
    if (!writeError && stopped())
        writeError = QStringLiteral("interrupted");
    if (writeError) {
        file.discard();
        return SaveFailure { SaveFailure::Step::Write, *writeError };
    }
    if (const auto reason = file.commit())
        return SaveFailure { SaveFailure::Step::Commit, *reason };
    return std::nullopt;
}

void removeStaleTemporaryFiles(const QByteArray& folder, const QByteArray& prefix)
{
    DIR* listing = opendir(folder.constData());
    if (!listing)
        return;
    while (const dirent* entry = readdir(listing)) {
        if (isOfEndedProcess(entry->d_name, prefix.toStdString())) {
            const QByteArray path = folder + '/' + entry->d_name;
            struct stat info { };
            // lstat does not follow a link, and only entries owned by the effective user are
            // removed.
            if (lstat(path.constData(), &info) != 0 || info.st_uid != geteuid())
                continue;
            if (S_ISDIR(info.st_mode)) {
                // A folder of temporary files, without subfolders.
                if (DIR* files = opendir(path.constData())) {
                    while (const dirent* file = readdir(files)) {
                        if (std::strcmp(file->d_name, ".") != 0 && std::strcmp(file->d_name, "..") != 0)
                            unlink((path + '/' + file->d_name).constData());
                    }
                    closedir(files);
                }
                rmdir(path.constData());
            } else if (S_ISREG(info.st_mode)) {
                unlink(path.constData());
            }
        }
    }
    closedir(listing);
}

} // namespace lexomira
