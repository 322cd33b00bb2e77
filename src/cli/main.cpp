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
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Ctrl+C asks the run to stop after the documents being read; the program then ends with status 130
// and leaves no output file behind.
void stopOnInterrupt()
{
    struct sigaction action { };
    action.sa_handler = [](int) { interrupted.store(true); };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // reads in progress go on rather than fail
    sigaction(SIGINT, &action, nullptr);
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
    stopOnInterrupt();
    const auto reader = lexomira::makeDefaultDocumentReader();
    return lexomira::runCommandLine(args, *reader, samples, streams);
}
