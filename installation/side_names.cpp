/*
 * Finds the key entry in a file's bytes and tells which side names follow it by comparing the
 * whole block after it, padding included.
 */
#include "installation/side_names.h"

#include <cstring>

namespace installation {

static_assert(sizeof BriefingKeyEntry == 32 && BriefingKeyEntry[0] == sizeof BriefingKeyEntry);
// Each index is the low length byte of an entry, reached by adding up the lengths before it: 12 +
// 20 + 16 + 16 = 64.
static_assert(kIraqSideNameTable[0] + kIraqSideNameTable[12] + kIraqSideNameTable[32] +
                  kIraqSideNameTable[48] ==
              kSideNameTableBytes);
static_assert(kNcapeSideNameTable[0] + kNcapeSideNameTable[16] + kNcapeSideNameTable[32] +
                  kNcapeSideNameTable[48] ==
              kSideNameTableBytes);

std::size_t FindBriefingKey(const uint8_t* data, std::size_t size) {
    constexpr std::size_t kNeeded = kKeyEntryBytes + kSideNameTableBytes;
    if (size < kNeeded) return kKeyNotFound;
    // The size check above keeps this subtraction from wrapping; the bound is inclusive, so 96
    // bytes still get one try, at 0.
    for (std::size_t i = 0; i <= size - kNeeded; ++i)
        if (std::memcmp(data + i, BriefingKeyEntry, kKeyEntryBytes) == 0) return i;
    return kKeyNotFound;
}

SideNames SideNamesIn(const uint8_t* data, std::size_t size) {
    const std::size_t at = FindBriefingKey(data, size);
    if (at == kKeyNotFound) return SideNames::NoKey;
    const uint8_t* table = data + at + kKeyEntryBytes;
    if (std::memcmp(table, kIraqSideNameTable, kSideNameTableBytes) == 0) return SideNames::Iraq;
    if (std::memcmp(table, kNcapeSideNameTable, kSideNameTableBytes) == 0) return SideNames::Ncape;
    return SideNames::Other;
}

}  // namespace installation
