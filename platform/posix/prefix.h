// The Wine prefix the POSIX platform layer works in. Only the Linux programs
// and tests use this; step code never does.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::posix {

// True when the host path names a folder (links followed).
bool IsDirectory(const std::string& hostPath);

// --prefix DIR, else $WINEPREFIX, else ~/.wine, as Wine chooses.
std::string ChoosePrefix(const char* fromCommandLine);

// Checks that `dir` is a Wine prefix (a system.reg in Wine's format, owned by
// the user running us as Wine demands, with a drive C: that leads to a
// folder) and makes it, and its ANSI code page, the prefix for every later
// registry and file call. False with a reason.
bool UsePrefix(const std::string& dir, std::string* error);

const std::string& CurrentPrefix();

// The host path of a Windows path in ANSI text ("C:\Program Files\Vendor\"): in
// UTF-8, the drive through dosdevices/, "." and ".." resolved as Windows does,
// each existing component matched ignoring case (non-ASCII letters too), a
// missing one kept as given. nullopt for a path that is not an absolute drive
// path, whose drive the prefix does not have, or that is not valid text in
// the prefix's code page.
std::optional<std::string> HostPath(const char* ansiPath);

// HostPath of `ansiFolder` (ending in a separator) with each of `names`
// appended, as HostPath gives them, the folder read once for all the names
// not there as given instead of once for each. `mayExist[i]` is false where
// the folder was read and has no entry of that name: the path names nothing.
std::vector<std::optional<std::string>> HostPathsIn(const char* ansiFolder,
                                                    const std::vector<std::string>& names,
                                                    std::vector<bool>* mayExist);

// A Windows path in ANSI text taken apart as HostPath reads it: the host
// folder of its drive and its components below it in UTF-8, "." dropped and
// ".." going up, but never above the drive's root, as Windows resolves them.
struct HostParts {
    std::string root;
    std::vector<std::string> parts;
    bool folder = false;  // the path ends in a separator
};
std::optional<HostParts> SplitPath(const char* ansiPath);

// HostPath for the file calls: a trailing separator names a folder, and they
// get its bare name.
inline std::optional<std::string> HostFilePath(const char* ansiPath) {
    std::optional<std::string> host = HostPath(ansiPath);
    if (host && host->size() > 1 && host->back() == '/') host->pop_back();
    return host;
}

// True while a wineserver runs for the current prefix, with a sentence in `why`.
bool PrefixBusy(std::string* why);

}  // namespace platform::posix
