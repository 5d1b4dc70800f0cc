// The new theatre's land palette: 256 colours as the PCX palette block holds
// them, and the same colours as 5-6-5 values for the colour rasters.
#pragma once

#include <array>
#include <cstdint>

struct PaletteEntry {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

namespace landpalette_detail {
// The colours as RRGGBB, by palette index.
constexpr uint32_t kRgb[256] = {
    // 0-15
    0x000002, 0x340B0B, 0x810000, 0xBC0000, 0xAC6A06, 0xD79402, 0xFFBE00, 0xFBFBFB,
    0xEAEAEA, 0xD8D8D8, 0xC8C8C8, 0xC2C2C2, 0xAEAEAE, 0x9898A9, 0xA0A0A0, 0x8B8B8B,
    // 16-31
    0x7F8B90, 0x948383, 0x7B838B, 0x8B7B7B, 0x777F87, 0x727B83, 0x727B83, 0x777283,
    0x72777F, 0x6A6672, 0x6A5E6A, 0x6A5E6A, 0x625E6A, 0x5E5E6A, 0x625562, 0x555A62,
    // 32-47
    0x5A5562, 0x555562, 0x5A4D5E, 0x5A4D5A, 0x514D5A, 0x514D5A, 0x454551, 0x494141,
    0x413C3C, 0x303838, 0x383030, 0x303038, 0x302830, 0x282830, 0x302828, 0x040405,
    // 48-63
    0x3C4D51, 0x28383C, 0xBD9072, 0x7B5A4D, 0x513023, 0x776A6A, 0x4D4545, 0x495E45,
    0x001700, 0x142F0E, 0x2D4720, 0x465F33, 0x5F7746, 0x788F58, 0x90A56B, 0xA8BC7E,
    // 64-79
    0xFFFFE3, 0xF9EDD4, 0xEDDBC5, 0xE2C8B6, 0xD6B5A7, 0xCBA298, 0xC09088, 0xB47D7A,
    0xA96A6A, 0x9D575C, 0x92454C, 0x87323D, 0x7D1F2E, 0x720C1F, 0x680011, 0x2C0F00,
    // 80-95
    0xF5EFEF, 0xE4E2E5, 0xD3D4DB, 0xC3C7D0, 0xB2B9C6, 0xA1ACBB, 0x919EB1, 0x8091A7,
    0x6F839B, 0x5F7691, 0x4E6886, 0x3D5B7C, 0x2D4D71, 0x1C3F67, 0x0B325D, 0x002552,
    // 96-111
    0x819756, 0x7C9250, 0x768D4A, 0x708744, 0x6A823D, 0x657D37, 0x5F7831, 0x5A722B,
    0x536C24, 0x4E671E, 0x486218, 0x435D12, 0x3D570B, 0x385205, 0x334D00, 0x2E4800,
    // 112-127
    0xE0DBB5, 0xD7D2AD, 0xD1CB9E, 0xCAC591, 0xC2BC88, 0xBAAE7B, 0xB0AA70, 0xA7996D,
    0x968E65, 0x8D855A, 0x887C4D, 0x7B6E46, 0x69633A, 0x5B5435, 0x4B4B2D, 0x414124,
};

constexpr std::array<PaletteEntry, 256> Unpack() {
    std::array<PaletteEntry, 256> entries{};
    for (int i = 0; i < 256; ++i)
        entries[i] = {static_cast<uint8_t>(kRgb[i] >> 16), static_cast<uint8_t>(kRgb[i] >> 8),
                      static_cast<uint8_t>(kRgb[i])};
    return entries;
}
}  // namespace landpalette_detail

constexpr std::array<PaletteEntry, 256> LandPalette = landpalette_detail::Unpack();

// Where JF18's "landpal.pcx" holds its 256-colour palette block; the file is
// edited in place there, without reading or checking it.
constexpr long kLandPalOffset = 11543;
constexpr int kLandPalBlockBytes = 3 * 256;

// Top five bits of red, six of green, five of blue.
constexpr uint16_t To565(const PaletteEntry& e) {
    return static_cast<uint16_t>((e.red >> 3) << 11 | (e.green >> 2) << 5 | (e.blue >> 3));
}

// Filled by Step 5, read by Step 7 by palette index; all zero until then.
extern uint16_t LandPalette565[256];
void ResetLandPalette565();
