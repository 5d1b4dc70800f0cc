// The names files are written under before they are put in place whole:
// "~zrv" + six letters or digits + ".tmp", in the destination's own folder.
// Both builds use the same form, so either one removes what the other left.
// No other form is ever taken for ours: a name a player chose beside a file
// ("notes.txt.BACKUP", "photo.bmp.orig01") is the player's.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

constexpr const char* kTemporaryPrefix = "~zrv";
constexpr const char* kTemporarySuffix = ".tmp";
constexpr std::size_t kTemporaryRandomChars = 6;
constexpr std::size_t kTemporaryNameLength = 4 + kTemporaryRandomChars + 4;

inline bool IsTemporaryName(const char* name) {
    if (std::strlen(name) != kTemporaryNameLength) return false;
    if (std::strncmp(name, kTemporaryPrefix, 4) != 0) return false;
    for (std::size_t i = 4; i < 4 + kTemporaryRandomChars; ++i) {
        const char c = name[i];
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return std::strcmp(name + 4 + kTemporaryRandomChars, kTemporarySuffix) == 0;
}

// A name of that form from `seed`; callers try further seeds while a name is taken.
// Lower case and digits only, as Windows compares names without case.
inline std::string TemporaryName(uint64_t seed) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = kTemporaryPrefix;
    // splitmix64, so that nearby seeds (a counter) give unrelated names
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    for (std::size_t i = 0; i < kTemporaryRandomChars; ++i) {
        name += kChars[z % 36];
        z /= 36;
    }
    return name + kTemporarySuffix;
}

}  // namespace platform
