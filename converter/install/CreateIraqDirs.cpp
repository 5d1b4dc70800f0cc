#include "converter/install/InstallSteps.h"
#include "converter/install/RegistryInfo.h"
#include "converter/shell/Theatre.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace {
// A path that does not fit is not made; the step carries on as it does for any
// directory that cannot be created.
void MakeDirectoryIfComposed(bool composed, const char* path) {
    if (composed) platform::MakeDirectory(path);
}
}  // namespace

int32_t CreateIraqDirs(const StepContext& context) {
    context.SetRange(30);
    context.SetPos(0);
    STEP_LOG(context, "Step 2: Creating Iraq Directory in JF18 directory");

    char path[platform::kPathSize];
    const char* installDir = RegistryInfo.F18Path;
    MakeDirectoryIfComposed(platform::JoinPath(path, {installDir, TheatreName, "Mission\\"}), path);
    context.SetPos(10);

    MakeDirectoryIfComposed(platform::JoinPath(NewWorldPath, {installDir, TheatreName, "\\"}),
                            NewWorldPath);
    context.SetPos(20);

    MakeDirectoryIfComposed(platform::JoinPath(path, {installDir, TheatreName, "\\plugin\\"}),
                            path);
    context.SetPos(30);

    STEP_LOG(context, "Step 2 complete");
    return 0;
}
