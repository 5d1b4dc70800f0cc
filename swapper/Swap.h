// The swapper's OK handler without its window: makes `SelectedTheatre` JF18's
// active theatre. The caller closes its dialog afterwards, whatever happened.
#pragma once

#include "platform/dialog.h"

namespace swapper {

// Runs the switch and then the side-name patch for `theatre`; every failure
// has shown its message on `dialog` by the time it returns.
void SwapTheatre(platform::Dialog& dialog, const char* theatre);

// The OK handler: SwapTheatre for the entry selected last.
void RunSwap(platform::Dialog& dialog);

}  // namespace swapper
