// The Install handler: runs the step table in order and stops at the first
// step that does not return 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "converter/framework/StepContext.h"
#include "platform/run_lock.h"

struct DriverStep {
    int number;        // its bar is BarId(number)
    const char* name;  // operation name, for "Error in <name>"
    int32_t (*run)(const StepContext&);
};

// The converter's table, Steps 1 to 12 in order.
extern const DriverStep kConverterSteps[];
extern const std::size_t kConverterStepCount;

// Returns 0 after the closing message, else the failing step's status. The
// run's `lock`, when given, is released before either message box: once it
// opens nothing is left to change, and the player may start the swapper
// while it waits (as the closing message asks).
int32_t RunDriver(platform::Dialog& dialog, const DriverStep* steps, std::size_t count,
                  platform::RunLock* lock = nullptr);

// Puts every process-wide value of the converter back to its state at start.
void ResetConverterState();
