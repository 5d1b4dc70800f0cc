// The sample's road network: roads between the towns, drawn into JF15's road
// grid, and the bridges where they cross the rivers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/theatre-sample/Land.h"

namespace sample {

// Road cell values.
constexpr uint16_t kRoadMinor = 1;
constexpr uint16_t kRoadMain = 2;
constexpr uint16_t kRoadBridge = 3;

// The road catalogue: 64 x 64 entries of 86 x 86 cells. Neighbouring entries
// share their edge cells, so entry (tr, tc) cell (j, m) lies on terrain cell
// (85 tr + j, 85 tc + m).
constexpr int kRoadEntriesPerSide = 64;
constexpr int kRoadEntrySide = 86;
constexpr int kRoadEntryStride = kRoadEntrySide - 1;

struct Bridge {
    double row[3], column[3];  // the river's near bank, the middle, the far bank
};

struct RoadNetwork {
    // One value per terrain cell, kGridSide x kGridSide, row-major.
    std::vector<uint16_t> cells;
    std::vector<Bridge> bridges;
    int roadCount = 0;
};

RoadNetwork BuildRoads(const Land& land);

// The 4096 catalogue entries, entry = tile row x 64 + tile column, each the
// entry's 14,792 bytes of little-endian cells.
std::vector<std::vector<uint8_t>> RoadEntries(const RoadNetwork& roads);

}  // namespace sample
