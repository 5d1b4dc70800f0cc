// The Install handler: runs the step table in order and stops at the first
// step that does not return 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "converter/shell/StepContext.h"

struct DriverStep {
    int number;        // its bar is BarId(number)
    const char* name;  // operation name, for "Error in <name>"
    int32_t (*run)(const StepContext&);
};

// The converter's table, Steps 1 to 12 in order.
extern const DriverStep kConverterSteps[];
extern const std::size_t kConverterStepCount;

// Returns 0 after the closing message, else the failing step's status.
int32_t RunDriver(platform::Dialog& dialog, const DriverStep* steps, std::size_t count);

// Puts every process-wide value of the converter back to its state at start.
void ResetConverterState();
