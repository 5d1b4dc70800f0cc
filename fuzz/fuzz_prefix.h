// A throw-away Wine prefix for fuzz targets that go through the file seam.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/stream.h"
#include "tests/support/empty_prefix.h"

inline std::string MakeFuzzPrefix() {
    std::string error;
    const std::string dir = testsupport::MakeEmptyPrefix("fuzz", {"t"}, &error);
    if (dir.empty()) std::abort();
    return dir;
}

inline void WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
    platform::Stream f(std::fopen(path.c_str(), "wb"));
    if (!f) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f.get());
}
