// Throw-away folders for the Linux build's tests, benches and fuzzers, below
// $TMPDIR (else /tmp). Header only, so that each can use it without linking
// the test support library.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace testsupport {

// $TMPDIR when set and not empty, else /tmp.
inline std::string TempBase() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// Makes a new folder TempBase()/zrv-<tag>-XXXXXX; "" when it cannot.
inline std::string MakeTempDir(const std::string& tag) {
    std::string pattern = TempBase() + "/zrv-" + tag + "-XXXXXX";
    return ::mkdtemp(&pattern[0]) != nullptr ? pattern : std::string();
}

// A new folder, removed with everything in it at the end of its life.
class TempDir {
public:
    explicit TempDir(const std::string& tag = "tmp") : path_(MakeTempDir(tag)) {
        if (path_.empty()) throw std::runtime_error("cannot make a folder in " + TempBase());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

}  // namespace testsupport
