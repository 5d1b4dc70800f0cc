/*
 * Builds the lists of names and folders a conversion writes, as text alone, without looking at the
 * disk.
 */
#include "installation/theatre_layout.h"

namespace installation {

std::vector<std::string> TheatreOutputs(const char* theatreName) {
    std::vector<std::string> names;
    for (const char* extension :
         {".smp", ".til", ".fam", ".c4u", ".h4u", ".c2u", ".c1u", ".ins", ".rdu"})
        names.push_back(std::string(theatreName) + extension);
    // Palettes keep their names whatever the theatre: "iraq" gives nine names from iraq.smp to
    // iraq.rdu, then these five.
    for (const char* palette : kPalettes) names.push_back(palette);
    return names;
}

std::vector<std::string> ConversionPlaces() {
    const std::string theatre = std::string(kTheatre) + "\\";
    return {std::string(kOwnTheatre) + "\\objects\\", theatre, theatre + "plugin\\",
            std::string(kMissionFolder) + "\\"};
}

}  // namespace installation
