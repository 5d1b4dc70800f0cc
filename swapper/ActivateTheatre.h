// The first half of the swapper's OK handler: points JF18's registry values at
// the selected theatre and replaces the three data files with its copies.
// Everything it needs is composed and checked here before anything is
// written; WholeSwitch makes the change.
#pragma once

#include <string>

#include "platform/dialog.h"
#include "swapper/TheatrePaths.h"

namespace swapper {

constexpr const char* kNoRegistryMessage = "Quintrel error code -001 : no registry for JF18 ";

// Every refusal of the checks begins so: nothing has been changed.
constexpr const char* kNotChanged = "JF18's theatre was not changed: ";
// Its start where a path follows on a line of its own.
constexpr const char* kNotChangedBefore = "JF18's theatre was not changed:";

// The message when JF18's value `valueName` holds text the ANSI code page
// cannot hold: the switch is refused with nothing changed.
std::string NotAnsiMessage(const char* valueName);

// Reads JF18's WorldPath and composes every path for `selectedTheatre`. False
// after its message, with nothing changed, when the registry cannot be made
// to last now or JF18's WorldPath is missing, unusable or not ANSI text.
bool ComposeSwitch(platform::Dialog& dialog, const char* selectedTheatre, TheatrePaths* paths);

// Checks what the switch needs before it writes anything: the theatre's
// folder and mission folder, for the converted theatre every output of the
// converter, JF18's data folder and files that can be replaced. False after
// the message that says what is missing and what to do.
bool CheckSwitch(platform::Dialog& dialog, const char* selectedTheatre, const TheatrePaths& paths);

}  // namespace swapper
