/*
 * Starts a program in a forked child with its standard streams redirected, then collects its exit
 * status and what it wrote. The constructor returns while the child is still running, so several
 * can run at once; Wait blocks until the child ends and only then reads the two temporary files
 * that caught its output. The destructor deletes those files, so the text has to be taken through
 * Wait first.
 */
#include "tests/reliability/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace reliability {
namespace {

// mkstemp creates the file as well as naming it, which is why the child can open it later without
// O_CREAT.
std::string TempFile() {
    char name[] = "/tmp/zrv-process-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp");
    ::close(fd);
    return name;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

Process::Process(const std::string& program, const std::vector<std::string>& args, Output output,
                 const std::vector<std::string>& wrapper)
    : outPath_(TempFile()), errPath_(TempFile()) {
    const char* bin = std::getenv("ZRV_BIN_DIR");
    std::vector<std::string> argv = wrapper;
    // With wrapper {"strace", "-f"} and ZRV_BIN_DIR unset, program "zrv-iraq" gives: strace -f
    // ./zrv-iraq, then args. The slash keeps execvp from searching PATH for an unwrapped program.
    argv.push_back(std::string(bin ? bin : ".") + "/" + program);
    argv.insert(argv.end(), args.begin(), args.end());
    int pipeFds[2] = {-1, -1};
    if (output == Output::ClosedPipe && ::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
        int out = -1;
        if (output == Output::File) out = ::open(outPath_.c_str(), O_WRONLY | O_TRUNC);
        if (output == Output::FullDevice) out = ::open("/dev/full", O_WRONLY);
        if (output == Output::ClosedPipe) {
            out = pipeFds[1];
            ::close(pipeFds[0]);  // nobody will read: the first write meets a closed pipe
        }
        const int err = ::open(errPath_.c_str(), O_WRONLY | O_TRUNC);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::dup2(in, 0);
        std::vector<char*> raw;
        // These pointers reach into argv's strings, so argv must not change before execvp.
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        // The test runner may ignore SIGPIPE; a program starts with the default.
        ::signal(SIGPIPE, SIG_DFL);
        // LeakSanitizer cannot run under a tracer: in a sanitizer build, a
        // program started under strace would fail at exit for that alone.
        if (!wrapper.empty()) ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        ::execvp(raw[0], raw.data());
        ::_exit(127);
    }
    // A read end left open here would still count as a reader, and the child's writes would not
    // fail.
    if (output == Output::ClosedPipe) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
    }
}

Process::~Process() {
    // Reaps a child nobody waited for, blocking until it ends.
    if (pid_ > 0) Wait();
    std::remove(outPath_.c_str());
    std::remove(errPath_.c_str());
}

ProcessResult Process::Wait() {
    ProcessResult result;
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
        // Killed by SIGKILL (9) gives 137; a failed exec gives 127.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // A second Wait skips waitpid and reports status -1, with the output read again.
    pid_ = -1;
    result.out = ReadAll(outPath_);
    result.err = ReadAll(errPath_);
    return result;
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         Output output, const std::vector<std::string>& wrapper) {
    Process process(program, args, output, wrapper);
    return process.Wait();
}

}  // namespace reliability
