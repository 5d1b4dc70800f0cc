// The terrain cell of JF15's ".trn" and of the new theatre's ".smp", the tile
// layout both files share, and the ".smp" header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Four little-endian 16-bit fields, in this order, in 8 bytes.
struct SmpCell {
    uint16_t flags;
    uint16_t height;
    uint16_t texture;
    uint16_t peak;
};
static_assert(sizeof(SmpCell) == 8, "SmpCell mirrors the 8-byte record");

constexpr std::size_t kCellBytes = 8;
constexpr std::size_t kFlagsAt = 0;
constexpr std::size_t kHeightAt = 2;
constexpr std::size_t kTextureAt = 4;
constexpr std::size_t kPeakAt = 6;

// Cells are stored in tiles of 3 x 3, row by row inside the tile.
constexpr int kTileSide = 3;
constexpr int kTileCells = kTileSide * kTileSide;
constexpr std::size_t kTileBytes = kTileCells * kCellBytes;        // 72
constexpr std::size_t kTileRowCellBytes = kTileSide * kCellBytes;  // one cell row of a tile

// The new map: 2880 x 2880 cells, 960 strips (tile rows) of 960 tiles.
constexpr int kSmpSide = 2880;
constexpr int kSmpTilesPerSide = kSmpSide / kTileSide;                   // 960
constexpr std::size_t kStripBytes = kSmpTilesPerSide * kTileBytes;       // 69,120
constexpr std::size_t kSmpCellCount = std::size_t{kSmpSide} * kSmpSide;  // 8,294,400

// JF15's grid: after a 4-byte side length, tile rows of 1800 tiles.
constexpr int kTrnTilesPerRow = 1800;
constexpr std::size_t kTrnTileRowBytes = kTrnTilesPerRow * kTileBytes;  // 129,600
constexpr long kTrnCellsAt = 4;

// Textures are numbered below this.
constexpr int kTextureCount = 1120;

// SmpHeader: 25 little-endian 32-bit words.
constexpr int kSmpHeaderWords = 25;
constexpr std::size_t kSmpHeaderBytes = 4 * kSmpHeaderWords;  // 100
constexpr uint32_t SmpHeader[kSmpHeaderWords] = {
    0xBEEFCAFE,  // magic
    0,
    0x438ECE80,  // 285.61328125f: world units per cell
    0x3E3249DB,  // about 0.17410986f
    kSmpSide,
    kSmpSide,
    kSmpTilesPerSide,
    kSmpTilesPerSide,
    40,
    kSmpHeaderBytes,
    0,
    0x80000000,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
};

constexpr std::size_t kSmpFileBytes = kSmpHeaderBytes + kSmpTilesPerSide * kStripBytes;
static_assert(kSmpFileBytes == 66355300, "the .smp is 66,355,300 bytes");
