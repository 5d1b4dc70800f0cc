#include "converter/install/InstallSteps.h"

namespace {
// Steps 10 and 11 are the same operation: they only run their bars full.
int32_t FillBar(const StepContext& context) {
    context.SetRange(40);
    context.SetPos(0);
    context.SetPos(40);
    return 0;
}
}  // namespace

int32_t BuildFenceFile(const StepContext& context, const char*, const char*, int32_t, int32_t) {
    return FillBar(context);
}

int32_t BuildWorldLabelFile(const StepContext& context, const char*, const char*, int32_t,
                            int32_t) {
    return FillBar(context);
}

int32_t SetRegistryInfo(const StepContext& context) {
    FillBar(context);
    STEP_LOG(context, "Step 12 complete");
    return 0;
}
