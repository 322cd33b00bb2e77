// lexomira-count: the phrase count for scripts and large batches.
#include "cli/CommandLine.h"
#include "documents/DefaultDocumentReader.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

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
    const auto reader = lexomira::makeDefaultDocumentReader();
    return lexomira::runCommandLine(args, *reader, samples, streams);
}
