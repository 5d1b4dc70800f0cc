/*
 * Compares the two paths as files and logs a clash, leaving the caller to fail.
 */
#include "converter/framework/IsItsOwnInput.h"

#include "platform/files.h"

bool IsItsOwnInput(const StepContext& context, const char* output, const char* input) {
    if (!platform::SameFile(output, input)) return false;
    STEP_LOG(context, "  %s is the same file as %s, which this step reads", output, input);
    return true;
}
