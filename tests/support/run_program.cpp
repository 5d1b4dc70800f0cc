#include "tests/support/run_program.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/support/temp_dir.h"

namespace testsupport {

std::string ProgramPath(const std::string& name) {
    const char* bin = std::getenv("ZRV_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/" + name;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Outcome RunProgram(const std::string& name, std::vector<std::string> args,
                   const RunOptions& options) {
    // The output goes to files, not pipes: a program that fills a pipe nobody
    // reads yet would never end.
    const TempDir dir("run");
    const std::string outName = dir / "out", errName = dir / "err";
    int master = -1, slave = -1;
    if (options.terminalInput != nullptr || options.terminalError) {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    }
    if (options.terminalInput != nullptr) {
        const std::string& text = *options.terminalInput;
        (void)!::write(master, text.data(), text.size());
    }
    args.insert(args.begin(), ProgramPath(name));
    const pid_t child = ::fork();
    if (child == 0) {
        for (const std::string& e : options.env) {
            const std::size_t eq = e.find('=');
            if (eq == std::string::npos)
                ::unsetenv(e.c_str());
            else
                ::setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        ::close(master);
        const bool inputFromTerminal = options.terminalInput != nullptr;
        ::dup2(inputFromTerminal ? slave : ::open("/dev/null", O_RDONLY), 0);
        ::dup2(::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(options.terminalError ? slave
                                     : ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
               2);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Outcome run;
    if (master >= 0) {
        // The terminal is read until the program and its children have let
        // go of it; read() then fails with EIO.
        ::close(slave);
        char block[4096];
        if (options.terminalError)
            for (ssize_t n; (n = ::read(master, block, sizeof block)) > 0;)
                run.err.append(block, n);
    }
    int status = 0;
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    if (master >= 0) ::close(master);
    run.status = waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(outName);
    if (!options.terminalError) run.err = ReadText(errName);
    return run;
}

}  // namespace testsupport
