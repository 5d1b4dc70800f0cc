/*
 * Holds the theatre's name and lists the output file names for a theatre.
 */
#include "converter/shell/Theatre.h"

const char* const TheatreName = "iraq";
const int32_t VerboseLog = 1;

// The first nine names are built from the argument, "iraq" giving "iraq.smp"; the five palettes
// keep fixed names for any theatre.
std::vector<std::string> TheatreOutputs(const char* theatreName) {
    std::vector<std::string> names;
    for (const char* extension :
         {".smp", ".til", ".fam", ".c4u", ".h4u", ".c2u", ".c1u", ".ins", ".rdu"})
        names.push_back(std::string(theatreName) + extension);
    for (const char* palette :
         {"landpal.pcx", "firepal.pcx", "overcast.pcx", "skypal.pcx", "stormy.pcx"})
        names.push_back(palette);
    return names;
}
