// The Wine prefix the POSIX platform layer works in. Only the Linux programs
// and tests use this; step code never does.
#pragma once

#include <optional>
#include <string>

namespace platform::posix {

// --prefix DIR, else $WINEPREFIX, else ~/.wine, as Wine chooses.
std::string ChoosePrefix(const char* fromCommandLine);

// Checks that `dir` is a Wine prefix (a system.reg in Wine's format) and makes
// it the prefix for every later registry and file call. False with a reason.
bool UsePrefix(const std::string& dir, std::string* error);

const std::string& CurrentPrefix();

// The host path of a Windows path ("C:\Games\F18\ncape\"): the drive through
// dosdevices/, "." and ".." resolved as Windows does, each existing component
// matched ignoring case, a missing one kept as given. nullopt for a path that
// is not an absolute drive path or whose drive the prefix does not have.
std::optional<std::string> HostPath(const char* windowsPath);

// True while a wineserver runs for the current prefix, with a sentence in `why`.
bool PrefixBusy(std::string* why);

}  // namespace platform::posix
