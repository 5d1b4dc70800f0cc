// The first half of the swapper's OK handler: points JF18's registry values at
// the selected theatre and replaces the three data files with its copies.
#pragma once

#include "platform/dialog.h"
#include "swapper/TheatrePaths.h"

namespace swapper {

constexpr const char* kNoRegistryMessage = "Quintrel error code -001 : no registry for JF18 ";

// Returns false when the handler has to stop here, after its message, with
// nothing changed: the registry cannot be made to last now, or JF18's
// WorldPath is missing or unusable. Otherwise `paths` holds the paths used,
// wrapper.dll's among them for the side-name patch.
bool ActivateTheatre(platform::Dialog& dialog, const char* selectedTheatre, TheatrePaths* paths);

}  // namespace swapper
