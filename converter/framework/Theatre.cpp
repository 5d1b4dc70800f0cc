/*
 * Defines the theatre name and log switch the steps share.
 */
#include "converter/framework/Theatre.h"

const char* const TheatreName = "iraq";
const int32_t VerboseLog = 1;
