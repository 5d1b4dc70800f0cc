#include "swapper/Swap.h"

#include "swapper/ActivateTheatre.h"
#include "swapper/SideNames.h"
#include "swapper/Theatres.h"

namespace swapper {

void SwapTheatre(platform::Dialog& dialog, const char* theatre) {
    char installDirectory[kPathSize];
    if (!ActivateTheatre(dialog, theatre, installDirectory)) return;
    PatchSideNames(dialog, theatre, installDirectory);
}

void RunSwap(platform::Dialog& dialog) { SwapTheatre(dialog, SelectedTheatre); }

}  // namespace swapper
