// lexomira-count: the phrase count for scripts and large batches.
#include "cli/CommandLine.h"
#include "documents/DefaultDocumentReader.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

std::atomic<bool> interrupted { false };
std::atomic<int> stopSignal { 0 };
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// Ctrl+C, SIGTERM and SIGHUP ask the run to stop after the documents being read; the program then
// ends with 128 + the signal's number and leaves no output file behind. A second one ends it at once. A
// reader that closes the pipe of standard output or of the output file ends the output, not the program, so
// that its temporary files are removed.
void stopOnSignals()
{
    struct sigaction action { };
    action.sa_handler = [](int signal) {
        // A second signal ends the program at once, should a document take long to read.
        if (interrupted.exchange(true)) {
            std::signal(signal, SIG_DFL);
            std::raise(signal);
            return;
        }
        int none = 0;
        stopSignal.compare_exchange_strong(none, signal);
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // reads in progress go on rather than fail
    for (const int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        program = std::filesystem::absolute(argv[0], error);
    const std::string samples = (program.parent_path() / "Samples").string();

    lexomira::CommandLineStreams streams;
    streams.showProgress = isatty(STDERR_FILENO) == 1;
    streams.interrupted = &interrupted;
    stopOnSignals();
    const auto reader = lexomira::makeDefaultDocumentReader();
    const int status = lexomira::runCommandLine(args, *reader, samples, streams);
    // The run says 130 for any stop; the status names the signal that asked for it.
    if (status == 130 && stopSignal.load() != 0)
        return 128 + stopSignal.load();
    return status;
}
