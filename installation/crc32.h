// zlib's crc32, the same value, at the speed of the memory where the CPU can
// multiply without carries (PCLMULQDQ, on every x86 of the last decade):
// the fingerprints sum every byte a conversion writes, and zlib's own walk
// of 107 MB took as long as writing it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace installation {

// The crc32 of `size` bytes at `data` continued from `crc` (0 to begin), as
// zlib's crc32(crc, data, size) gives it.
uint32_t Crc32(uint32_t crc, const void* data, std::size_t size);

}  // namespace installation
