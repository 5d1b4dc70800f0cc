// What the Install handler does before the first step: it holds the JF18
// installation's folders (installation/places.h; the caller's
// platform::HeldFolders lets them go), takes its run lock, so that no other
// run of either program changes it meanwhile, and removes the temporary files
// a killed run left in the folders the steps write.
#pragma once

#include "platform/dialog.h"
#include "platform/run_lock.h"

// False after its message when the lock cannot be had: the driver must not
// run. Without a usable JF18 registry entry or installation folder there is
// nothing to guard, and Step 1 or the later steps report it as ever.
bool PrepareConverterRun(platform::Dialog& dialog, platform::RunLock* lock);
