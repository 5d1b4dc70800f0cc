#include <cstring>
#include <string>

#include "converter/framework/Theatre.h"
#include "converter/install/InstallSteps.h"
#include "converter/install/RegistryInfo.h"
#include "installation/install_folder.h"
#include "installation/theatre_layout.h"
#include "platform/path_text.h"
#include "platform/registry.h"

namespace {

// A WorldPath read with loss names another folder: the step says so rather
// than build every later path from it.
void LogNotAnsi(const StepContext& context, const char* game) {
    STEP_LOG(context, "  %s's WorldPath holds characters that the ANSI code page %u cannot hold",
             game, platform::AnsiCodePage());
}

}  // namespace

int32_t GetRegistryInfo(const StepContext& context) {
    context.SetRange(40);
    context.SetPos(0);
    STEP_LOG(context, "Step 1: Get registry info");

    installation::WorldPathRead f18;
    const bool f18Read = installation::ReadJF18WorldPath(RegistryInfo.F18WorldPath, &f18);
    if (!f18.keyFound) return kF18KeyCannotOpen;
    context.SetPos(10);
    if (!f18Read) {
        if (f18.failure == platform::RegReadFailure::NotAnsi) LogNotAnsi(context, "JF18");
        return kF18WorldPathUnreadable;
    }
    context.SetPos(20);

    const platform::RegistryKey f15(kF15Key, platform::RegAccess::Read);

    bool f15Read = false;
    platform::RegReadFailure failure = platform::RegReadFailure::Missing;
    if (f15) {
        f15Read =
            platform::RegReadString(f15.get(), installation::kWorldPath, RegistryInfo.F15WorldPath,
                                    sizeof RegistryInfo.F15WorldPath, &failure);
    }
    if (!f15Read) {
        // JF15 is there; only its path cannot be read without loss.
        if (failure == platform::RegReadFailure::NotAnsi)
            LogNotAnsi(context, "JF15");
        else
            STEP_LOG(context, "  No F15 installation found...");
        return kF15NotFound;
    }
    context.SetPos(30);

    // JF18's own theatre, and JF15's, whose name the converted one takes.
    std::strcpy(RegistryInfo.F18Name, installation::kOwnTheatre);
    std::strcpy(RegistryInfo.F15Name, installation::kTheatre);

    // F18's WorldPath may name either theatre; keep only the installation
    // directory and rebuild the path of JF18's own theatre from it.
    if (!installation::InstallFolderFromWorldPath(RegistryInfo.F18WorldPath, RegistryInfo.F18Path))
        return kF18WorldPathUnreadable;
    if (!platform::JoinPath(RegistryInfo.F18WorldPath,
                            {RegistryInfo.F18Path, installation::kOwnTheatre, "\\"}))
        return kF18WorldPathUnreadable;
    context.SetPos(40);

    if (VerboseLog == 1) {
        STEP_LOG(context, "  F18Path %s", RegistryInfo.F18Path);
        STEP_LOG(context, "  F18WorldPath %s", RegistryInfo.F18WorldPath);
        STEP_LOG(context, "  F18Name %s", RegistryInfo.F18Name);
        STEP_LOG(context, "  F15WorldPath %s", RegistryInfo.F15WorldPath);
        STEP_LOG(context, "  F15Name %s", RegistryInfo.F15Name);
    }
    STEP_LOG(context, "Step 1 complete");
    return 0;
}
