// Steps 1, 2, 10, 11 and 12: finding both games, making the new theatre's
// directories, and the three closing steps.
#pragma once

#include <cstdint>

#include "converter/shell/StepContext.h"

// Step 1. Fills RegistryInfo from the two games' registry keys.
int32_t GetRegistryInfo(const StepContext& context);

constexpr int32_t kF18KeyCannotOpen = -101;
constexpr int32_t kF18WorldPathUnreadable =
    -102;                               // missing, too long, or with no install directory
constexpr int32_t kF15NotFound = -103;  // no F15 key, or no readable "WorldPath" in it

int32_t CreateIraqDirs(const StepContext& context);
int32_t BuildFenceFile(const StepContext& context, const char* newWorldPath,
                       const char* theatreName, int32_t rowOffset, int32_t columnOffset);
int32_t BuildWorldLabelFile(const StepContext& context, const char* newWorldPath,
                            const char* theatreName, int32_t rowOffset, int32_t columnOffset);
int32_t SetRegistryInfo(const StepContext& context);
