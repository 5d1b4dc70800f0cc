/*
 * Builds the names a conversion writes and the folders it writes in from the header's constants,
 * and looks up an output's fixed size by its extension. It only puts strings together and does not
 * touch the disk.
 */
#include "installation/theatre_layout.h"

#include <cctype>

namespace installation {

std::vector<std::string> TheatreOutputs(const char* theatreName) {
    std::vector<std::string> names;
    for (const char* extension :
         {".smp", ".til", ".fam", ".c4u", ".h4u", ".c2u", ".c1u", ".ins", ".rdu"})
        names.push_back(std::string(theatreName) + extension);
    for (const char* palette : kPalettes) names.push_back(palette);
    return names;
}

int64_t FixedOutputSize(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // The extension keeps its dot, and case is ignored: "IRAQ.SMP" gives ".smp" and so kSmpBytes.
    // A name with no dot matches nothing and gives -1.
    std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".smp") return kSmpBytes;
    if (extension == ".c4u" || extension == ".h4u") return kC4uBytes;
    if (extension == ".c2u") return kC2uBytes;
    if (extension == ".c1u" || extension == ".rdu") return kC1uBytes;
    return -1;
}

std::vector<std::string> ConversionPlaces() {
    const std::string theatre = std::string(kTheatre) + "\\";
    return {std::string(kOwnTheatre) + "\\objects\\", theatre, theatre + "plugin\\",
            std::string(kMissionFolder) + "\\"};
}

}  // namespace installation
