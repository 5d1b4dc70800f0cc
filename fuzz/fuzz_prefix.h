// A throw-away Wine prefix for fuzz targets that go through the file seam.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/posix/prefix.h"

inline std::string MakeFuzzPrefix() {
    char dir[] = "/tmp/zrv-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    const std::string p = dir;
    std::filesystem::create_directories(p + "/drive_c/t");
    std::filesystem::create_directories(p + "/dosdevices");
    std::filesystem::create_symlink("../drive_c", p + "/dosdevices/c:");
    FILE* f = std::fopen((p + "/system.reg").c_str(), "wb");
    std::fputs("WINE REGISTRY Version 2\n#arch=win32\n", f);
    std::fclose(f);
    std::string error;
    if (!platform::posix::UsePrefix(p, &error)) std::abort();
    return p;
}

inline void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}
