// The Linux programs' messages name JF18's files as Windows does
// ("C:\Games\JF18\Zorvane.lock"); a player on the host looks for them in the
// Wine prefix. These give each such path its host path beside it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace terminal {

// Looks a Windows path (ANSI text) up on the host: its host path in UTF-8,
// and whether something is there.
struct HostLookup {
    std::function<std::optional<std::string>(const std::string& windowsPath)> hostPath;
    std::function<bool(const std::string& hostPath)> exists;
};

// The host path of a Windows path (ANSI) in the current Wine prefix, as a
// player finds it: through the drive's own folder ("drive_c/Games/JF18/")
// rather than the dosdevices link that leads there.
std::optional<std::string> HostPathToShow(const std::string& windowsPath);

// The lookup through the current Wine prefix (platform/posix/prefix.h).
HostLookup PrefixLookup();

// `ansiText` in UTF-8 for the terminal, each "X:\..." path in it followed by
// " (" its host path ")". A path ends where Windows names cannot go on (":",
// a line's end, ...); among the places a space or a sentence's end could end
// it, the longest path that exists wins, else the one after the deepest
// folder that exists ("C:\Games\JF18\iraq\ does not exist" names iraq\).
std::string WithHostPaths(std::string_view ansiText, const HostLookup& lookup);

}  // namespace terminal
