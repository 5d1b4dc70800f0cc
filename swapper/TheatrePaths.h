// Every path the swapper reads or writes for one theatre, composed in one
// place from JF18's WorldPath: the switch, the side-name patch and the status
// report all use these.
#pragma once

#include <optional>
#include <string>

#include "swapper/Theatres.h"

namespace swapper {

struct TheatrePaths {
    std::string install;                      // JF18's installation directory, with its backslash
    std::string theatre;                      // install + theatre + "\"
    std::string mission;                      // install + "iraqMission\" or "Mission\"
    std::string source[kDataFileCount];       // the theatre's copies of the data files
    std::string destination[kDataFileCount];  // JF18's "data" files they replace
    std::string wrapper;                      // install + "wrapper.dll"
    std::string data;                         // JF18's data folder, install + "data\"

    // True when every path fits a kPathSize buffer, as the switch needs: it
    // never writes through a path that is not the one meant.
    bool Fit() const;
};

// The paths for `theatre` under the installation directory of `worldPath`;
// nullopt when `worldPath` holds fewer than two backslashes or does not fit
// a kPathSize buffer.
std::optional<TheatrePaths> ComposeTheatrePaths(const char* worldPath, const char* theatre);

}  // namespace swapper
