/*
 * Writes, reads and patches the files of a scratch installation with the C library, the same way
 * on both platforms. The paths come from Local and the test for a missing file from Exists, which
 * each platform defines for itself.
 */
#include <cstdio>
#include <stdexcept>

#include "tests/support/scratch.h"

namespace testsupport {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

void Scratch::Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(Local(relative).c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + Local(relative));
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void Scratch::Write(const std::string& relative, const std::string& text) {
    Write(relative, Bytes(text));
}

std::vector<uint8_t> Scratch::Read(const std::string& relative) const {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(Local(relative).c_str(), "rb");
    // A missing file gives the same empty vector as an empty one.
    if (f == nullptr) return bytes;
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    std::fclose(f);
    return bytes;
}

std::string Scratch::Text(const std::string& relative) const {
    const std::vector<uint8_t> bytes = Read(relative);
    // Read cannot tell a missing file from an empty one, so Exists decides.
    return Exists(relative) ? std::string(bytes.begin(), bytes.end()) : "<missing>";
}

void Scratch::Patch(const std::string& relative, int64_t offset,
                    const std::vector<uint8_t>& bytes) {
    // "r+b" needs an existing file and keeps the bytes around the patch, where "wb" would empty
    // it.
    FILE* f = std::fopen(Local(relative).c_str(), "r+b");
    if (f == nullptr) throw std::runtime_error("cannot patch " + Local(relative));
    std::fseek(f, static_cast<long>(offset), SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace testsupport
