// The road catalogue (".rdz", 64 x 64 tiles of 86 x 86 cells) and the new
// road file (".rdu", 34 x 34 blocks of 86 x 86 cells, no header).
#pragma once

#include <cstddef>
#include <cstdint>

namespace road_file {

constexpr int kTileCells = 86;  // rows and columns of a RoadTile and a RoadBlock
constexpr int kCellBytes = 2;
constexpr int kTileCellCount = kTileCells * kTileCells;               // 7396
constexpr std::size_t kTileBytes = kTileCellCount * kCellBytes;       // 14,792
constexpr int kLastCell = kTileCellCount - 1;                         // 7395
constexpr int kCatalogueTiles = 64;                                   // per row and column
constexpr int kCatalogueEntries = kCatalogueTiles * kCatalogueTiles;  // 4096

constexpr int kBlocks = 34;                                    // per row and column
constexpr int kOutputCells = kBlocks * kTileCells;             // 2924 rows and columns
constexpr int kMapCells = 2914;                                // from here on the cells hold 0
constexpr std::size_t kBlockBytes = kTileBytes;                // 14,792
constexpr std::size_t kBlockRowBytes = kBlocks * kBlockBytes;  // 502,928
constexpr std::size_t kFileBytes = kBlocks * kBlockRowBytes;   // 17,099,552

constexpr int32_t kMaxOffset = 2520;

}  // namespace road_file
