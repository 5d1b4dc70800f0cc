#include "swapper/Swap.h"

#include "swapper/ActivateTheatre.h"
#include "swapper/SideNames.h"
#include "swapper/Theatres.h"

namespace swapper {

void SwapTheatre(platform::Dialog& dialog, const char* theatre) {
    TheatrePaths paths;
    if (!ActivateTheatre(dialog, theatre, &paths)) return;
    PatchSideNames(dialog, theatre, paths.wrapper.c_str());
}

void RunSwap(platform::Dialog& dialog) { SwapTheatre(dialog, SelectedTheatre); }

}  // namespace swapper
