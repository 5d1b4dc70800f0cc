// Running the Linux programs from a test as a player's shell would: with the
// output going to a file, a pipe nobody reads, or a full device, optionally
// under another program (strace) that runs them.
#pragma once

#include <string>
#include <vector>

namespace reliability {

enum class Output { File, ClosedPipe, FullDevice };

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;  // standard output (Output::File only)
    std::string err;
};

// `program` from the build's bin folder, started with `args`, after `wrapper`
// (for example {"strace", "-f", ...}) when that is not empty.
class Process {
public:
    Process(const std::string& program, const std::vector<std::string>& args,
            Output output = Output::File, const std::vector<std::string>& wrapper = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    ProcessResult Wait();

private:
    int pid_ = -1;
    std::string outPath_;
    std::string errPath_;
};

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         Output output = Output::File,
                         const std::vector<std::string>& wrapper = {});

}  // namespace reliability
