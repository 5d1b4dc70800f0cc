// Small Wine prefixes for the programs to look at: a system.reg in Wine's
// format whose registry holds the games asked for, and an empty drive C.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace clitest {

// A Wine prefix whose registry holds WorldPath for the games asked for.
inline void MakePrefix(const std::filesystem::path& dir, bool win64, bool f18, bool f15) {
    std::filesystem::create_directories(dir / "drive_c");
    const std::string view = win64 ? "Software\\\\Wow6432Node\\\\" : "Software\\\\";
    std::ofstream reg(dir / "system.reg", std::ios::binary);
    reg << "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch="
        << (win64 ? "win64" : "win32") << "\n\n";
    if (f15)
        reg << "[" << view << "Jane's Combat Simulations\\\\F15] 1700000000\n"
            << "\"WorldPath\"=\"C:\\\\Games\\\\JF15\\\\iraq\\\\\"\n\n";
    if (f18)
        reg << "[" << view << "Jane's Combat Simulations\\\\F18] 1700000000\n"
            << "\"WorldPath\"=\"C:\\\\Games\\\\JF18\\\\ncape\\\\\"\n\n";
    reg << "[" << view << "Wine] 1700000000\n\"Version\"=\"wine-8.0\"\n";
}

}  // namespace clitest
