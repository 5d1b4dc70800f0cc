/*
 * Starts a program in a forked child and collects its exit status and printed text. The
 * constructor prepares any terminal or pipe, forks, redirects the child's three standard streams
 * and executes. Output lands in files of the object's temporary folder, or on a terminal whose
 * master end the parent keeps. Wait() drains that terminal, reaps the child, then reads the files,
 * in that order.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

namespace testsupport {

std::string ProgramPath(const std::string& name) {
    const char* bin = std::getenv("ZRV_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/" + name;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Process::Process(const std::string& name, std::vector<std::string> args, const RunOptions& options)
    : terminalError_(options.terminalError) {
    const std::string outName = dir_ / "out", errName = dir_ / "err";
    int slave = -1;
    if (options.terminalInput != nullptr || options.terminalError) {
        struct winsize size = {};
        size.ws_row = 24;
        size.ws_col = options.terminalColumns;
        if (::openpty(&terminal_, &slave, nullptr, nullptr,
                      options.terminalColumns > 0 ? &size : nullptr) != 0)
            return;
    }
    if (options.terminalInput != nullptr) {
        const std::string& text = *options.terminalInput;
        (void)!::write(terminal_, text.data(), text.size());
    }
    int pipeFds[2] = {-1, -1};
    if (options.output == Output::ClosedPipe && ::pipe(pipeFds) != 0) {
        if (slave >= 0) ::close(slave);
        // With pid_ still -1, Wait() skips waitpid and reports status -1.
        return;
    }
    args.insert(args.begin(), ProgramPath(name));
    // Inserted second so that the wrapper comes first: {"strace", "-f"} gives strace -f <program>
    // <args>, and execvp runs strace.
    args.insert(args.begin(), options.wrapper.begin(), options.wrapper.end());
    pid_ = ::fork();
    if (pid_ == 0) {
        for (const std::string& e : options.env) {
            // Only the first '=' splits, so "A=b=c" sets A to "b=c".
            const std::size_t eq = e.find('=');
            if (eq == std::string::npos)
                ::unsetenv(e.c_str());
            else
                ::setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        // LeakSanitizer cannot run under a tracer: in a sanitizer build, a
        // program started under strace would fail at exit for that alone.
        if (!options.wrapper.empty()) ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        ::close(terminal_);
        const bool inputFromTerminal = options.terminalInput != nullptr;
        ::dup2(inputFromTerminal ? slave : ::open("/dev/null", O_RDONLY), 0);
        int out = -1;
        if (options.output == Output::File)
            out = ::open(outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (options.output == Output::FullDevice) out = ::open("/dev/full", O_WRONLY);
        if (options.output == Output::ClosedPipe) {
            out = pipeFds[1];
            ::close(pipeFds[0]);  // nobody will read: the first write meets a closed pipe
        }
        ::dup2(out, 1);
        ::dup2(options.terminalError ? slave
                                     : ::open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
               2);
        // The pointers lead into the strings of args, which must stay unchanged until execvp.
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // The test runner may ignore SIGPIPE; a program starts with the default.
        ::signal(SIGPIPE, SIG_DFL);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent's read end has to go as well: while it is open, the program's writes would be
    // buffered instead of failing.
    if (options.output == Output::ClosedPipe) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
    }
    // A slave end left open here would keep the read loop in Wait() from ever reaching EIO.
    if (slave >= 0) ::close(slave);
}

Process::~Process() {
    // Wait() resets both members, so nothing is waited for twice. The child is reaped before dir_
    // is removed.
    if (pid_ > 0 || terminal_ >= 0) Wait();
}

Outcome Process::Wait() {
    Outcome run;
    // The terminal is read until the program and its children have let go of
    // it; read() then fails with EIO.
    if (terminal_ >= 0 && terminalError_) {
        char block[4096];
        // This comes before waitpid because a program blocked on a full terminal buffer would
        // never exit.
        for (ssize_t n; (n = ::read(terminal_, block, sizeof block)) > 0;) run.err.append(block, n);
    }
    int status = 0;
    // An exit with 3 gives 3, a death by SIGKILL (9) gives 137, and a failed execvp shows as 127.
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_)
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    if (terminal_ >= 0) ::close(terminal_);
    terminal_ = -1;
    run.out = ReadText(dir_ / "out");
    if (!terminalError_) run.err = ReadText(dir_ / "err");
    return run;
}

Outcome RunProgram(const std::string& name, std::vector<std::string> args,
                   const RunOptions& options) {
    return Process(name, std::move(args), options).Wait();
}

// For ("rename", 2) the last argument is inject=rename:signal=SIGKILL:when=2. The trace goes to
// /dev/null, which keeps it out of the program's standard error.
std::vector<std::string> KilledAtCall(const std::string& syscall, int when) {
    return {"strace",
            "-f",
            "-qq",
            "-o",
            "/dev/null",
            "-e",
            "trace=" + syscall,
            "-e",
            "inject=" + syscall + ":signal=SIGKILL:when=" + std::to_string(when)};
}

}  // namespace testsupport
