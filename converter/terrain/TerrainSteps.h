// Steps 3, 6 and 7: the new theatre's terrain file, the terrain colour table,
// and the colour and height rasters.
#pragma once

#include <cstdint>

#include "converter/framework/StepContext.h"
#include "converter/terrain/SmpFormat.h"

// Step 3. Cuts the 2880 x 2880 new map out of JF15's ".trn" at (rowOffset,
// columnOffset) and writes it as NewWorldPath + TheatreName + ".smp".
int32_t CreateNewSmpFile(const StepContext& context, const char* newWorldPath,
                         const char* theatreName, int32_t rowOffset, int32_t columnOffset);

constexpr int32_t kSmpCannotCreate = -301;
constexpr int32_t kTrnCannotOpen = -302;
constexpr int32_t kRowOffsetOutside = -303;
constexpr int32_t kColumnOffsetOutside = -304;
constexpr int32_t kSmpNoMemory = -305;  // the step ran out of memory anywhere
constexpr int32_t kSmpTextureTooLarge = -306;
constexpr int32_t kSmpWriteFailed = -307;  // a write or the close of the ".smp" failed
constexpr int32_t kSmpIsTheTrn = -308;     // the ".smp" and the ".trn" are one file
constexpr int32_t kTrnTooShort = -309;     // the ".trn" ends before N or the cut, or a read failed

// Step 6. Reads TilColors from NewWorldPath + TheatreName + ".til".
int32_t ReadTilColors(const StepContext& context, const char* newWorldPath,
                      const char* theatreName);

constexpr int32_t kTilCannotOpen = -601;
constexpr int32_t kTilTooShort = -602;  // the ".til" ends inside its table or a read failed

// Step 7. Writes the ".c4u", ".h4u", ".c2u" and ".c1u" rasters from the ".smp".
int32_t BuildCxuFiles(const StepContext& context, const char* newWorldPath,
                      const char* theatreName);

constexpr int32_t kCxuSmpCannotOpen = -701;
constexpr int32_t kC4uCannotCreate = -702;
constexpr int32_t kC2uCannotCreate = -703;
constexpr int32_t kC1uCannotCreate = -704;
constexpr int32_t kH4uCannotCreate = -705;
constexpr int32_t kCxuWriteFailed = -706;      // a write or a close of a raster failed
constexpr int32_t kCxuTextureTooLarge = -707;  // a ".smp" cell names no TilColors entry
constexpr int32_t kCxuNoMemory = -708;         // the step ran out of memory anywhere
constexpr int32_t kCxuIsTheSmp = -709;         // a raster and the ".smp" are one file
constexpr int32_t kCxuSmpReadFailed =
    -710;  // the ".smp" ends before its last cell or a read failed
