// The five installation texts that Step 1 finds and every later step builds
// its paths on, and the new theatre directory that Step 2 sets.
#pragma once

#include "installation/game_keys.h"
#include "platform/path_text.h"

struct RegistryInfoData {
    char F18Path[platform::kPathSize];  // JF18's installation directory, with trailing backslash
    char F18WorldPath[platform::kPathSize];  // F18Path + "ncape\"
    char F18Name[platform::kPathSize];       // "ncape"
    char F15WorldPath[platform::kPathSize];  // JF15's WorldPath as read
    char F15Name[platform::kPathSize];       // "iraq"
};

extern RegistryInfoData RegistryInfo;
extern char NewWorldPath[platform::kPathSize];  // F18Path + TheatreName + "\"

void ResetRegistryInfo();
void ResetNewWorldPath();

// The registry keys of the two games, under HKEY_LOCAL_MACHINE.
using installation::kF15Key;
using installation::kF18Key;
