// Little-endian fields appended to a byte vector, and whole-file writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace sample {

// Builds file contents in memory, lowest byte first, since U16, U32 and F64 all come down to U8.
// The appending methods return the same object, so fields chain in file order; PutU32At instead
// overwrites bytes that are already there.
class Bytes {
public:
    std::vector<uint8_t> data;

    Bytes& U8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    Bytes& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
    Bytes& U32(uint32_t v) {
        return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16));
    }
    Bytes& F64(double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return U32(static_cast<uint32_t>(bits)).U32(static_cast<uint32_t>(bits >> 32));
    }
    Bytes& Text(const std::string& text) {
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
    // Callers pass a target minus Size(); n is unsigned, so a size past the target would wrap to a
    // huge count.
    Bytes& Zeros(size_t n) {
        data.insert(data.end(), n, 0);
        return *this;
    }
    Bytes& Append(const std::vector<uint8_t>& bytes) {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    size_t Size() const { return data.size(); }
};

// The four bytes from at on must already exist, as the vector is not grown.
inline void PutU32At(std::vector<uint8_t>* bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes a whole file at a host path; false with a reason on failure.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

}  // namespace sample
