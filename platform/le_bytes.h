// Little-endian fields at offsets in byte buffers, as the file formats read
// and written here store them. On a little-endian host these are plain moves.
#pragma once

#include <cstdint>
#include <cstring>

namespace le {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Copying with memcpy lets p have any alignment, which a cast to a wider pointer type would not.
inline uint16_t GetU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void PutU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }
inline uint32_t GetU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void PutU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }
inline uint64_t GetU64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void PutU64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }
#else
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t GetU32(const uint8_t* p) {
    // The top byte is widened to unsigned first, because 0x80 or more shifted by 24 would not fit
    // a signed int; the lower three bytes always fit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// The low half goes first: 0x12345678 is stored as 78 56 34 12.
inline void PutU32(uint8_t* p, uint32_t v) {
    PutU16(p, static_cast<uint16_t>(v));
    PutU16(p + 2, static_cast<uint16_t>(v >> 16));
}
// The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
// undefined.
inline uint64_t GetU64(const uint8_t* p) { return GetU32(p) | uint64_t{GetU32(p + 4)} << 32; }
inline void PutU64(uint8_t* p, uint64_t v) {
    PutU32(p, static_cast<uint32_t>(v));
    PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}
#endif

// IEEE 754 doubles, stored as their 64 bits.
inline double GetF64(const uint8_t* p) {
    // Going through the integer leaves byte order to GetU64, and memcpy then carries the bits over
    // without converting the number.
    const uint64_t bits = GetU64(p);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline void PutF64(uint8_t* p, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU64(p, bits);
}

}  // namespace le
