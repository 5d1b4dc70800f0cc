/*
 * Holds the theatre name selected last and compares names byte for byte, so "Iraq" is neither
 * listed nor taken for the converted theatre.
 */
#include "swapper/Theatres.h"

#include <cstring>

namespace swapper {

char SelectedTheatre[kPathSize] = {};

void ResetSelectedTheatre() { std::memset(SelectedTheatre, 0, sizeof SelectedTheatre); }

bool IsListedTheatre(const char* name) {
    for (const char* entry : kTheatreEntries)
        if (std::strcmp(entry, name) == 0) return true;
    return false;
}

bool IsIraq(const char* name) { return std::strcmp(name, kIraqTheatre) == 0; }

}  // namespace swapper
