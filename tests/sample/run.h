// Running the Linux programs from a test, and throw-away folders.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sampletest {

// `status` is the exit code, or -1 when the command did not end by exiting.
struct Run {
    int status;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    const std::string text = ReadText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// `program` from the build's bin folder with `args`; standard input empty.
inline Run Program(const std::string& program, const std::string& args) {
    // Without the variable the program is looked for in the current folder.
    const char* bin = std::getenv("ZRV_BIN_DIR");
    // mkstemp fills in the X's, so this must be a writable array; the shell opens the file again
    // by name.
    char errName[] = "/tmp/zrv-sample-err-XXXXXX";
    ::close(::mkstemp(errName));
    Run run;
    // The shell splits `args`, so callers must quote whatever needs it. Errors go to a file, which
    // leaves a single pipe to drain.
    const std::string command =
        std::string(bin ? bin : ".") + "/" + program + " " + args + " 2>" + errName + " </dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    char block[4096];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, p)) > 0) run.out.append(block, n);
    const int status = ::pclose(p);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadText(errName);
    std::remove(errName);
    return run;
}

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/zrv-sample-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() {
        // With an error code remove_all reports failure without throwing, as a destructor must
        // not.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Low byte first; the caller makes sure that `at + 1` is inside.
inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

}  // namespace sampletest
