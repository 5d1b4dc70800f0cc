// Reading the sample's files in the sample tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace sampletest {

// Loads a file as bytes and picks little-endian numbers out of them; offsets are unchecked, so
// callers keep the whole number inside the vector.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    const std::string text = testsupport::ReadText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // Widened before shifting, as a promoted int could overflow.
    return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

}  // namespace sampletest
