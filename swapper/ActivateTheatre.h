// The first half of the swapper's OK handler: points JF18's registry values at
// the selected theatre and replaces the three data files with its copies.
#pragma once

#include <string>

#include "platform/dialog.h"
#include "swapper/TheatrePaths.h"

namespace swapper {

constexpr const char* kNoRegistryMessage = "Quintrel error code -001 : no registry for JF18 ";

// The message when JF18's value `valueName` holds text the ANSI code page
// cannot hold: the switch is refused with nothing changed.
std::string NotAnsiMessage(const char* valueName);

// Returns false when the handler has to stop here, after its message, with
// nothing changed: the registry cannot be made to last now, or JF18's
// WorldPath is missing, unusable or not text the ANSI code page holds. Otherwise `paths` holds the
// paths used, wrapper.dll's among them for the side-name patch.
bool ActivateTheatre(platform::Dialog& dialog, const char* selectedTheatre, TheatrePaths* paths);

}  // namespace swapper
