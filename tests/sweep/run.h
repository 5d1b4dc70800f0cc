// Starting the programs under test for the sweep: pinned to one core, with
// a fault asked of them or none, their output kept.
#pragma once

#include <string>
#include <vector>

namespace sweep {

struct Ran {
    int status = -1;  // exit status; 128 + the signal's number when killed by one
    bool timedOut = false;
    std::string output;  // standard output and error, interleaved as written
};

// Runs `argv` (argv[0] a path) with the environment of this process less
// every ZRV_CHANGE_* and WINEPREFIX, plus `env` ("NAME=value"), on the core
// `core` alone (-1: the cores this process has), its output in `scratch`
// (a file path, overwritten). Killed after `seconds`.
Ran Run(const std::vector<std::string>& argv, const std::vector<std::string>& env, int core,
        const std::string& scratch, int seconds = 120);

// The cores this process may run on.
std::vector<int> AllowedCores();

// The last `count` lines of `text`, each indented.
std::string LastLines(const std::string& text, int count);

}  // namespace sweep
