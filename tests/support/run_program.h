// Runs one of the Linux programs from the build's bin folder ($ZRV_BIN_DIR)
// with an argument vector (no shell) and keeps what it printed.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct Outcome {
    int status = -1;  // the exit status; -1 when it did not exit (killed by a signal)
    std::string out;
    std::string err;
};

struct RunOptions {
    // Set ("NAME=value") or removed ("NAME") in the program's environment.
    std::vector<std::string> env;
    // When set, standard input is a terminal that has been sent this text;
    // else it is /dev/null.
    const std::string* terminalInput = nullptr;
    // When true, standard error is a terminal, and `err` what it was sent.
    bool terminalError = false;
};

// The path of `name` in the build's bin folder.
std::string ProgramPath(const std::string& name);

Outcome RunProgram(const std::string& name, std::vector<std::string> args,
                   const RunOptions& options = {});

// The whole file, "" when it cannot be read.
std::string ReadText(const std::string& path);

}  // namespace testsupport
