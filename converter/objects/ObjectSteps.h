// Steps 8 and 9: the new theatre's object-instance file and road file.
#pragma once

#include <cstdint>

#include "converter/shell/StepContext.h"

int32_t BuildInsFile(const StepContext& context, const char* newWorldPath, const char* theatreName,
                     int32_t rowOffset, int32_t columnOffset);

int32_t BuildRduFile(const StepContext& context, const char* newWorldPath, const char* theatreName,
                     int32_t rowOffset, int32_t columnOffset);
