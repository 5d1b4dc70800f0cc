// Runs one of the Linux programs from the build's bin folder with an argument
// vector (no shell), standard input empty, and keeps what it printed.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace clitest {

struct Outcome {
    int status = -1;  // the exit status; -1 when killed by a signal
    std::string out;
    std::string err;
};

inline std::string Program(const std::string& name) {
    const char* bin = std::getenv("ZRV_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/" + name;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// `env` entries are set ("NAME=value") or removed ("NAME") in the child.
inline Outcome RunProgram(const std::string& name, std::vector<std::string> args,
                          const std::vector<std::string>& env = {}) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
    std::string outName = base + "/zrv-cli-out-XXXXXX", errName = base + "/zrv-cli-err-XXXXXX";
    ::close(::mkstemp(outName.data()));
    ::close(::mkstemp(errName.data()));
    args.insert(args.begin(), Program(name));
    const pid_t child = ::fork();
    if (child == 0) {
        for (const std::string& e : env) {
            const std::size_t eq = e.find('=');
            if (eq == std::string::npos)
                ::unsetenv(e.c_str());
            else
                ::setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(::open(outName.c_str(), O_WRONLY | O_TRUNC), 1);
        ::dup2(::open(errName.c_str(), O_WRONLY | O_TRUNC), 2);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Outcome run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(outName);
    run.err = ReadText(errName);
    std::remove(outName.c_str());
    std::remove(errName.c_str());
    return run;
}

}  // namespace clitest
