#include "swapper/ActivateTheatre.h"

#include <string>

#include "platform/files.h"
#include "platform/registry.h"
#include "swapper/Paths.h"
#include "swapper/Theatres.h"

namespace swapper {
namespace {

// Every path the handler will use, composed before anything is changed.
struct SwitchPaths {
    char install[kPathSize];
    char theatre[kPathSize];
    char mission[kPathSize];
    char source[kDataFileCount][kPathSize];
    char destination[kDataFileCount][kPathSize];
    char wrapper[kPathSize];
};

// False when JF18's WorldPath has fewer than two backslashes or a path built
// from it would not fit its buffer: such a WorldPath is treated as no
// registry at all, so nothing is written from a path that is not the one meant.
bool ComposePaths(const char* worldPath, const char* selected, SwitchPaths* paths) {
    if (!JoinPath(paths->install, {worldPath}) || !CutToInstallDirectory(paths->install))
        return false;
    bool fits = JoinPath(paths->theatre, {paths->install, selected, "\\"});
    fits = fits && JoinPath(paths->mission,
                            {paths->install, IsIraq(selected) ? "iraqMission\\" : "Mission\\"});
    for (std::size_t i = 0; fits && i < kDataFileCount; ++i) {
        fits = JoinPath(paths->source[i], {paths->theatre, kDataFiles[i]}) &&
               JoinPath(paths->destination[i], {paths->install, "data\\", kDataFiles[i]});
    }
    return fits && JoinPath(paths->wrapper, {paths->install, "wrapper.dll"});
}

void WriteValue(platform::Dialog& dialog, platform::RegKey* key, const char* name, const char* text,
                const char* failure) {
    if (!platform::RegWriteString(key, name, text)) dialog.ShowMessage(failure);
}

bool IsFile(const char* path) {
    const uint32_t attributes = platform::GetAttributes(path);
    return attributes != platform::kInvalidAttributes &&
           (attributes & platform::kAttrDirectory) == 0;
}

}  // namespace

bool ActivateTheatre(platform::Dialog& dialog, const char* selectedTheatre,
                     char* installDirectory) {
    installDirectory[0] = '\0';

    // In a Wine prefix a running wineserver would put the old values back
    // when it exits; switching only half of the theatre is worse than none.
    std::string why;
    if (!platform::RegWritable(&why)) {
        dialog.ShowMessage(("JF18's theatre was not changed: " + why + ".").c_str());
        return false;
    }

    platform::RegKey* key = platform::RegOpen(kF18Key, platform::RegAccess::ReadWrite);
    if (key == nullptr) {
        dialog.ShowMessage(kNoRegistryMessage);
        return false;
    }
    char worldPath[kPathSize] = {};
    SwitchPaths paths;
    if (!platform::RegReadString(key, "WorldPath", worldPath, sizeof worldPath) ||
        !ComposePaths(worldPath, selectedTheatre, &paths)) {
        platform::RegClose(key);
        dialog.ShowMessage(kNoRegistryMessage);
        return false;
    }

    WriteValue(dialog, key, "WorldPath", paths.theatre, "Trouble -002");
    WriteValue(dialog, key, "terrain", paths.theatre, "Trouble -003");
    WriteValue(dialog, key, "WorldName", selectedTheatre, "Trouble -004");
    WriteValue(dialog, key, "mission", paths.mission, "Trouble -005");
    platform::RegClose(key);

    for (std::size_t i = 0; i < kDataFileCount; ++i) {
        // Without the theatre's copy JF18 keeps the file it has. The copy
        // replaces the old file only once it is whole, so a copy that fails
        // (a full disk) leaves JF18 its old file rather than none: removing
        // the old one first would lose it.
        if (!IsFile(paths.source[i])) continue;
        platform::SetAttributes(paths.destination[i], platform::kAttrNormal);
        platform::CopyFileTo(paths.source[i], paths.destination[i], false);
    }

    JoinPath(installDirectory, {paths.install});
    return true;
}

}  // namespace swapper
