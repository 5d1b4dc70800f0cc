// Whether any part of the converted theatre is JF18's active one: a switch
// stopped half way (killed, or a power cut) can leave one registry value, one
// data file or the side names on it, and the undo must not take away a theatre
// that JF18 still flies in, in any part.
#pragma once

#include <string>
#include <vector>

#include "installation/theatre_layout.h"

namespace installation {

// What of the converted theatre is active in the installation.
struct ActiveParts {
    // "WorldPath", "terrain", "mission" naming its folder or mission folder
    // (ignoring case and a missing last backslash), "WorldName" naming it.
    std::vector<std::string> values;
    // JF18's data files that equal the theatre's copies byte for byte (and
    // not JF18's own theatre's too, which would say nothing).
    std::vector<std::string> dataFiles;
    // wrapper.dll holds the Gulf side names after its key entry.
    bool sideNames = false;

    bool Any() const { return !values.empty() || !dataFiles.empty() || sideNames; }
};

// `install` is JF18's installation folder, a Windows path ending in a backslash.
ActiveParts ActivePartsOfConvertedTheatre(const char* install);

inline bool ConvertedTheatreActive(const char* install) {
    return ActivePartsOfConvertedTheatre(install).Any();
}

}  // namespace installation
