#include "swapper/ActivateTheatre.h"

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/game_keys.h"

namespace swapper {
namespace {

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

std::string NotAnsiMessage(const char* valueName) {
    return std::string("JF18's theatre was not changed: JF18's registry value \"") + valueName +
           "\" holds characters that the ANSI code page " +
           std::to_string(platform::AnsiCodePage()) +
           " cannot hold, so the paths made from it would not be the same. Run the swapper "
           "with a system locale whose code page holds the folder's name.";
}

bool ActivateTheatre(platform::Dialog& dialog, const char* selectedTheatre, TheatrePaths* paths) {
    // In a Wine prefix a running wineserver would put the old values back
    // when it exits; switching only half of the theatre is worse than none.
    std::string why;
    if (!platform::RegWritable(&why)) {
        dialog.ShowMessage(("JF18's theatre was not changed: " + why + ".").c_str());
        return false;
    }

    platform::RegKey* key = platform::RegOpen(platform::kF18Key, platform::RegAccess::ReadWrite);
    if (key == nullptr) {
        dialog.ShowMessage(kNoRegistryMessage);
        return false;
    }
    // A WorldPath with fewer than two backslashes, or one that would make a
    // path too long for its buffer, counts as no registry at all: nothing is
    // written through a path that is not the one meant.
    char worldPath[kPathSize] = {};
    std::optional<TheatrePaths> composed;
    platform::RegReadFailure failure;
    if (platform::RegReadString(key, "WorldPath", worldPath, sizeof worldPath, &failure)) {
        composed = ComposeTheatrePaths(worldPath, selectedTheatre);
    } else if (failure == platform::RegReadFailure::NotAnsi) {
        // Paths built from a WorldPath read with loss would be written back
        // in place of the player's real ones.
        platform::RegClose(key);
        dialog.ShowMessage(NotAnsiMessage("WorldPath").c_str());
        return false;
    }
    if (!composed || !composed->Fit()) {
        platform::RegClose(key);
        dialog.ShowMessage(kNoRegistryMessage);
        return false;
    }
    *paths = *composed;

    WriteValue(dialog, key, "WorldPath", paths->theatre.c_str(), "Trouble -002");
    WriteValue(dialog, key, "terrain", paths->theatre.c_str(), "Trouble -003");
    WriteValue(dialog, key, "WorldName", selectedTheatre, "Trouble -004");
    WriteValue(dialog, key, "mission", paths->mission.c_str(), "Trouble -005");
    platform::RegClose(key);

    for (std::size_t i = 0; i < kDataFileCount; ++i) {
        // Without the theatre's copy JF18 keeps the file it has. The copy
        // replaces the old file only once it is whole, so a copy that fails
        // (a full disk) leaves JF18 its old file rather than none: removing
        // the old one first would lose it.
        if (!IsFile(paths->source[i].c_str())) continue;
        platform::SetAttributes(paths->destination[i].c_str(), platform::kAttrNormal);
        platform::CopyFileTo(paths->source[i].c_str(), paths->destination[i].c_str(), false);
    }

    return true;
}

}  // namespace swapper
