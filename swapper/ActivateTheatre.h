// The first half of the swapper's OK handler: points JF18's registry values at
// the selected theatre and replaces the three data files with its copies.
// Everything it needs is composed and checked before anything is written.
#pragma once

#include <string>

#include "platform/dialog.h"
#include "swapper/TheatrePaths.h"

namespace swapper {

constexpr const char* kNoRegistryMessage = "Quintrel error code -001 : no registry for JF18 ";

// Every refusal of the checks begins so: nothing has been changed.
constexpr const char* kNotChanged = "JF18's theatre was not changed: ";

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

// Writes the four registry values in their order; each failed write shows
// its "Trouble -00N" and the next is tried. False when any failed.
bool WriteTheatreValues(platform::Dialog& dialog, const char* selectedTheatre,
                        const TheatrePaths& paths);

// Replaces JF18's data files with the theatre's copies. A copy the theatre
// lacks leaves JF18's file in place, with a note (a log line, where the
// front end shows one); a copy that fails shows a message naming the file
// and the reason. False when any copy failed.
bool ReplaceDataFiles(platform::Dialog& dialog, const TheatrePaths& paths);

}  // namespace swapper
