// The palette index of every terrain texture, read by Step 6, used by Step 7.
#pragma once

#include <cstdint>

#include "converter/terrain/SmpFormat.h"

// Indexes into LandPalette565; all zero until Step 6 succeeds.
extern uint8_t TilColors[kTextureCount];
void ResetTilColors();

// Where the ".til" keeps the indexes: after 1120 four-byte entries.
constexpr long kTilColorsAt = 4 * kTextureCount;  // 4480
