#include "converter/framework/Theatre.h"
#include "converter/install/InstallSteps.h"
#include "converter/install/RegistryInfo.h"
#include "platform/files.h"
#include "platform/path_text.h"

namespace {
// A path that does not fit is not made; the step carries on as it does for any
// directory that cannot be created.
void MakeDirectoryIfComposed(bool composed, const char* path) {
    if (composed) platform::MakeDirectory(path);
}

// 0, or the step's code after a detail line, when one of the folders the
// conversion writes into is a link (out of the JF18 folder, where the
// converter's files would land among someone else's) or JF15's own theatre.
int32_t RefusedFolder(const StepContext& context, const char* installDir) {
    char theatre[platform::kPathSize], plugin[platform::kPathSize], mission[platform::kPathSize];
    const bool composed = platform::JoinPath(theatre, {installDir, TheatreName, "\\"});
    platform::JoinPath(plugin, {installDir, TheatreName, "\\plugin\\"});
    platform::JoinPath(mission, {installDir, TheatreName, "Mission\\"});
    for (const char* folder : {mission, theatre, plugin}) {
        if (folder[0] != '\0' && platform::IsLink(folder)) {
            STEP_LOG(context, "  %s is a link; the converter writes only into JF18's own folders",
                     folder);
            return kTheatreFolderIsLink;
        }
    }
    if (composed && platform::SameFile(theatre, RegistryInfo.F15WorldPath)) {
        STEP_LOG(context, "  %s is JF15's own theatre folder", theatre);
        return kTheatreFolderIsJf15s;
    }
    return 0;
}

}  // namespace

int32_t CreateIraqDirs(const StepContext& context) {
    context.SetRange(30);
    context.SetPos(0);
    STEP_LOG(context, "Step 2: Creating Iraq Directory in JF18 directory");

    char path[platform::kPathSize];
    const char* installDir = RegistryInfo.F18Path;
    if (const int32_t refused = RefusedFolder(context, installDir)) return refused;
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
