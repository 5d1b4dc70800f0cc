// A throw-away Wine prefix with nothing in it but an empty 32-bit registry,
// drive C: and the folders asked for, made the platform layer's prefix. For
// the tests, benches and fuzzers of the Linux build (header only, so that
// each can use it without linking the test support library).
#pragma once

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "platform/posix/prefix.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

constexpr const char* kEmptySystemReg =
    "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win32\n";

// Makes $TMPDIR/zrv-<tag>-XXXXXX (MakeTempDir) with drive_c/<folder> for each
// folder (slashes between levels). The new folder, or "" with the reason in
// `error`.
inline std::string MakeEmptyPrefix(const char* tag, std::initializer_list<const char*> folders,
                                   std::string* error) {
    const std::string dir = MakeTempDir(tag);
    if (dir.empty()) {
        *error = "cannot make a folder in " + TempBase();
        return {};
    }
    for (const char* folder : folders)
        std::filesystem::create_directories(dir + "/drive_c/" + folder);
    std::filesystem::create_directories(dir + "/dosdevices");
    std::filesystem::create_symlink("../drive_c", dir + "/dosdevices/c:");
    FILE* reg = std::fopen((dir + "/system.reg").c_str(), "wb");
    if (reg == nullptr) {
        *error = "cannot write " + dir + "/system.reg";
        return {};
    }
    std::fputs(kEmptySystemReg, reg);
    std::fclose(reg);
    if (!platform::posix::UsePrefix(dir, error)) return {};
    return dir;
}

}  // namespace testsupport
