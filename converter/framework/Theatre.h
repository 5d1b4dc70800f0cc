// The process-wide constants of a conversion.
#pragma once

#include <cstdint>

extern const char* const TheatreName;  // installation::kTheatre
extern const int32_t VerboseLog;       // 1: Step 1 logs the installation texts

// Where the new map lies in JF15's grid, in terrain cells.
constexpr int32_t RowOffset = 430;
constexpr int32_t ColumnOffset = 1634;

// World units per terrain cell.
constexpr double GridCellSize = 285.61328;
