// Runs one of the Linux programs from the build's bin folder with an argument
// vector (no shell), standard input empty, and keeps what it printed.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace clitest {

// Forks, rewires the child's standard descriptors, replaces it with the program, then waits and
// gathers exit status and text into one struct. Output goes through temporary files, so the child
// can write any amount while the parent just waits. The terminal variant must instead read
// standard error while the child runs, and wait afterwards.
struct Outcome {
    int status = -1;  // the exit status; -1 when killed by a signal
    std::string out;
    std::string err;
};

inline std::string Program(const std::string& name) {
    const char* bin = std::getenv("ZRV_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/" + name;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace detail {
inline void SetEnvironment(const std::vector<std::string>& env) {
    for (const std::string& e : env) {
        // The first '=' splits the entry: "A=b=c" sets A to "b=c", and "A=" sets it to empty
        // rather than removing it.
        const std::size_t eq = e.find('=');
        if (eq == std::string::npos)
            ::unsetenv(e.c_str());
        else
            ::setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
    }
}

// Returns to no caller: if execv fails, the child leaves with 127 through _exit, without running
// the parent's exit handlers or flushing its copied buffers.
inline void Exec(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), Program(name));
    std::vector<char*> argv;
    // The pointers refer into args, so the program path must be inserted before this and args left
    // alone afterwards.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

inline int ExitStatus(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Creates the file and leaves it for the caller to remove; mkstemp writes the unique letters into
// name itself. An empty TMPDIR counts as unset.
inline std::string TempName(const char* what) {
    const char* tmp = std::getenv("TMPDIR");
    std::string name =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zrv-cli-" + what + "-XXXXXX";
    ::close(::mkstemp(name.data()));
    return name;
}
}  // namespace detail

// `env` entries are set ("NAME=value") or removed ("NAME") in the child.
inline Outcome RunProgram(const std::string& name, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {}) {
    // Made before the fork so both processes know the names; the child opens them without O_CREAT.
    const std::string outName = detail::TempName("out"), errName = detail::TempName("err");
    const pid_t child = ::fork();
    if (child == 0) {
        // Runs before Exec looks up ZRV_BIN_DIR, so an entry for it also decides which program
        // starts.
        detail::SetEnvironment(env);
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(::open(outName.c_str(), O_WRONLY | O_TRUNC), 1);
        ::dup2(::open(errName.c_str(), O_WRONLY | O_TRUNC), 2);
        detail::Exec(name, args);
    }
    Outcome run;
    run.status = detail::ExitStatus(child);
    run.out = ReadText(outName);
    run.err = ReadText(errName);
    std::remove(outName.c_str());
    std::remove(errName.c_str());
    return run;
}

// As RunProgram, with standard error a pseudo-terminal: `err` is what the
// terminal was sent.
inline Outcome RunWithTerminal(const std::string& name, const std::vector<std::string>& args,
                               const std::vector<std::string>& env = {}) {
    Outcome run;
    int master = -1, slave = -1;
    // Without a terminal nothing is started, and the result is status -1 with empty texts.
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
    const std::string outName = detail::TempName("out");
    const pid_t child = ::fork();
    if (child == 0) {
        detail::SetEnvironment(env);
        ::close(master);
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(::open(outName.c_str(), O_WRONLY | O_TRUNC), 1);
        ::dup2(slave, 2);
        detail::Exec(name, args);
    }
    ::close(slave);
    char block[4096];
    // Ends when read fails, as it does on Linux once the last slave descriptor is closed; the
    // parent's own copy must therefore be closed first.
    for (ssize_t n; (n = ::read(master, block, sizeof block)) > 0;) run.err.append(block, n);
    ::close(master);
    run.status = detail::ExitStatus(child);
    run.out = ReadText(outName);
    std::remove(outName.c_str());
    return run;
}

}  // namespace clitest
