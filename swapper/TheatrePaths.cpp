/*
 * Builds the whole set of paths by joining strings, without touching a file; only the installation
 * folder's length is limited on the way, so Fit has to be asked separately about the rest.
 */
#include "swapper/TheatrePaths.h"

#include "installation/install_folder.h"
#include "installation/places.h"
#include "platform/path_text.h"

namespace swapper {

bool TheatrePaths::Fit() const {
    // Strictly less, which leaves room for the terminating null: kPathSize - 1 characters still
    // fit.
    const auto fits = [](const std::string& path) { return path.size() < kPathSize; };
    bool all = fits(install) && fits(theatre) && fits(mission) && fits(wrapper);
    for (std::size_t i = 0; i < kDataFileCount; ++i)
        all = all && fits(source[i]) && fits(destination[i]);
    return all;
}

std::optional<TheatrePaths> ComposeTheatrePaths(const char* worldPath, const char* theatre) {
    char install[kPathSize];
    if (!installation::InstallFolderFromWorldPath(worldPath, install)) return std::nullopt;
    const installation::Places places = installation::PlacesOf(install);
    TheatrePaths paths;
    paths.install = places.install;
    paths.theatre = places.install + theatre + "\\";  // whatever theatre WorldName names
    // Every name but the converted theatre's, an empty one included, gets JF18's own mission
    // folder.
    paths.mission = IsIraq(theatre) ? places.mission : places.ownMission;
    for (std::size_t i = 0; i < kDataFileCount; ++i) {
        paths.source[i] = paths.theatre + kDataFiles[i];
        paths.destination[i] = places.data + kDataFiles[i];
    }
    paths.wrapper = places.wrapper;
    paths.data = places.data;
    return paths;
}

}  // namespace swapper
