/*
 * Derives the full set of paths for a switch from the registry's WorldPath and a theatre name.
 * Composing works on strings of any length, so a caller must ask Fit before using the paths in
 * fixed buffers.
 */
#include "swapper/TheatrePaths.h"

#include "installation/install_folder.h"
#include "platform/path_text.h"

namespace swapper {

bool TheatrePaths::Fit() const {
    // Strictly less leaves room for the terminating zero.
    const auto fits = [](const std::string& path) { return path.size() < kPathSize; };
    bool all = fits(install) && fits(theatre) && fits(mission) && fits(wrapper);
    for (std::size_t i = 0; i < kDataFileCount; ++i)
        all = all && fits(source[i]) && fits(destination[i]);
    return all;
}

std::optional<TheatrePaths> ComposeTheatrePaths(const char* worldPath, const char* theatre) {
    char install[kPathSize];
    if (!installation::InstallFolderFromWorldPath(worldPath, install)) return std::nullopt;
    TheatrePaths paths;
    paths.install = install;
    // For "C:\JF18\ncape\" and "iraq" this gives "C:\JF18\iraq\": the folder named in worldPath
    // does not matter.
    paths.theatre = paths.install + theatre + "\\";
    paths.mission = paths.install + (IsIraq(theatre) ? "iraqMission\\" : "Mission\\");
    for (std::size_t i = 0; i < kDataFileCount; ++i) {
        paths.source[i] = paths.theatre + kDataFiles[i];
        paths.destination[i] = paths.install + "data\\" + kDataFiles[i];
    }
    paths.wrapper = paths.install + "wrapper.dll";
    return paths;
}

}  // namespace swapper
