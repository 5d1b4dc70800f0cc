/*
 * Relies on the header's extern declarations to give these constants external linkage.
 */
#include "converter/framework/Theatre.h"

#include "installation/theatre_layout.h"

const char* const TheatreName = installation::kTheatre;
const int32_t VerboseLog = 1;
