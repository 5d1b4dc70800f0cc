// Runs one of the Linux programs from the build's bin folder ($ZRV_BIN_DIR)
// with an argument vector (no shell) and keeps what it printed: as a player's
// shell would start it, with its output going to a file, a pipe nobody reads
// or a full device, optionally under another program (strace) that runs it.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace testsupport {

struct Outcome {
    int status = -1;  // the exit status, 128 + the signal's number when killed by one
    std::string out;  // standard output (Output::File only)
    std::string err;
};

enum class Output { File, ClosedPipe, FullDevice };

struct RunOptions {
    // Set ("NAME=value") or removed ("NAME") in the program's environment.
    std::vector<std::string> env;
    // When set, standard input is a terminal that has been sent this text;
    // else it is /dev/null.
    const std::string* terminalInput = nullptr;
    // When true, standard error is a terminal, and `err` what it was sent.
    bool terminalError = false;
    // The terminal's width in columns, as a terminal window reports it
    // (TIOCGWINSZ); 0: a terminal of no known size.
    unsigned short terminalColumns = 0;
    // Where standard output goes.
    Output output = Output::File;
    // A program, found on PATH, that runs this one ({"strace", "-f", ...}).
    std::vector<std::string> wrapper;
};

// The path of `name` in the build's bin folder.
std::string ProgramPath(const std::string& name);

// A program started at once and waited for by Wait() (or at the end of its
// life), for tests that run several side by side.
class Process {
public:
    Process(const std::string& name, std::vector<std::string> args, const RunOptions& options = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    Outcome Wait();

private:
    // The output goes to files, not pipes: a program that fills a pipe nobody
    // reads yet would never end.
    TempDir dir_{"run"};
    int pid_ = -1;
    int terminal_ = -1;  // the terminal's master side, when there is one
    bool terminalError_ = false;
};

Outcome RunProgram(const std::string& name, std::vector<std::string> args,
                   const RunOptions& options = {});

// The wrapper under which a program is killed (SIGKILL) at the `when`-th call
// of `syscall` that it or a child makes.
std::vector<std::string> KilledAtCall(const std::string& syscall, int when);

// The whole file, "" when it cannot be read.
std::string ReadText(const std::string& path);

}  // namespace testsupport
