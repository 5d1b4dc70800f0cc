// The sentence HoldFolder (platform/held_folders.h) gives for a place it
// cannot hold, on both systems alike: "C:\Games\JF18\iraq\backup\ is a link
// to another place".
#pragma once

#include <string>

namespace platform {

// `place` is the Windows path of the folder (ending in a backslash), `error`
// the errno value of why it could not be opened as a folder without a link.
std::string HoldRefusal(const std::string& place, int error);

}  // namespace platform
