// The swapper's OK handler without its window: makes `SelectedTheatre` JF18's
// active theatre. The caller closes its dialog afterwards, whatever happened.
#pragma once

#include "platform/dialog.h"
#include "swapper/DataFiles.h"

namespace swapper {

// Runs the switch and then the side-name patch for `theatre`; every failure
// has shown its message on `dialog` by the time it returns. A theatre that
// lacks data files is switched only when `withoutDataFiles` says so, asked
// before the run lock is taken; without it, the switch is refused with the
// warning. A switch made without them ends with a note that says so.
void SwapTheatre(platform::Dialog& dialog, const char* theatre,
                 const WithoutDataFiles& withoutDataFiles = {});

// The OK handler: SwapTheatre for the entry selected last.
void RunSwap(platform::Dialog& dialog, const WithoutDataFiles& withoutDataFiles = {});

}  // namespace swapper
