// lexomira-count: counts the phrases of documents and folders and prints the rows, without a window.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace lexomira {

class DocumentReader;

struct CommandLineStreams {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool showProgress = false;  // progress lines on err (when it is a terminal)
};

// Runs the command with args (without the program name). Returns the exit status: 0 success, 1 when
// a document or folder could not be read, 2 for a usage error. `samplesFolder` is counted when no path
// is given.
int runCommandLine(const std::vector<std::string>& args, const DocumentReader& reader,
                   const std::string& samplesFolder, const CommandLineStreams& streams);

}  // namespace lexomira
