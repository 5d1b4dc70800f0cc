#include "swapper/Swap.h"

#include <iterator>

#include "platform/files.h"
#include "platform/run_lock.h"
#include "swapper/ActivateTheatre.h"
#include "swapper/SideNames.h"
#include "swapper/Theatres.h"

namespace swapper {

void SwapTheatre(platform::Dialog& dialog, const char* theatre) {
    TheatrePaths paths;
    if (!ComposeSwitch(dialog, theatre, &paths)) return;
    // No other run of either program changes the installation meanwhile. A
    // missing installation folder is left to the checks, which name it.
    platform::RunLock lock;
    const platform::RunLock::Result locked = lock.Acquire(paths.install.c_str());
    if (locked == platform::RunLock::Result::Busy || locked == platform::RunLock::Result::Failed) {
        dialog.ShowMessage(platform::RunLockMessage(locked, paths.install.c_str()).c_str());
        return;
    }
    if (lock.Held())
        platform::RemoveTemporaryFiles((paths.install + "data\\").c_str(),
                                       {std::begin(kDataFiles), std::end(kDataFiles)});

    std::size_t keyPosition = 0;
    if (!CheckSwitch(dialog, theatre, paths) ||
        !FindSideNames(dialog, paths.wrapper.c_str(), &keyPosition))
        return;

    const bool registryWritten = WriteTheatreValues(dialog, theatre, paths);
    ReplaceDataFiles(dialog, paths);
    // Side names that do not match the registry's theatre would be one more
    // half of a switch.
    if (!registryWritten) {
        dialog.ShowMessage(
            "wrapper.dll was not changed, as JF18's registry values could not all be written.");
        return;
    }
    WriteSideNames(dialog, theatre, paths.wrapper.c_str(), keyPosition);
}

void RunSwap(platform::Dialog& dialog) { SwapTheatre(dialog, SelectedTheatre); }

}  // namespace swapper
