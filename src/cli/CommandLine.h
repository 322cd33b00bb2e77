// lexomira-count: counts the phrases of documents and folders and prints the rows, without a window.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace lexomira {

class DocumentReader;

struct CommandLineStreams {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool showProgress = false; // progress lines on err (when it is a terminal)
    // Set by Ctrl+C: the run stops after the documents being read, writes nothing and ends with 130.
    const std::atomic<bool>* interrupted = nullptr;
};

// Runs the command with args (without the program name). Returns the exit status: 0 success, 1 when
// a document or folder could not be read, 2 for a usage error, 130 when interrupted. `samplesFolder` is
// counted when no path is given.
int runCommandLine(const std::vector<std::string>& args, const DocumentReader& reader,
    const std::string& samplesFolder, const CommandLineStreams& streams);

} // namespace lexomira
