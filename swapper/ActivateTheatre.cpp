#include "swapper/ActivateTheatre.h"

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/game_keys.h"
#include "swapper/ConvertedTheatre.h"
#include "swapper/Theatres.h"

namespace swapper {
namespace {

bool WriteValue(platform::Dialog& dialog, platform::RegKey* key, const char* name, const char* text,
                const char* failure) {
    if (platform::RegWriteString(key, name, text)) return true;
    dialog.ShowMessage(failure);
    return false;
}

using platform::IsFile;
using platform::IsFolder;

}  // namespace

std::string NotAnsiMessage(const char* valueName) {
    return std::string("JF18's theatre was not changed: JF18's registry value \"") + valueName +
           "\" holds characters that the ANSI code page " +
           std::to_string(platform::AnsiCodePage()) +
           " cannot hold, so the paths made from it would not be the same. Run the swapper "
           "with a system locale whose code page holds the folder's name.";
}

bool ComposeSwitch(platform::Dialog& dialog, const char* selectedTheatre, TheatrePaths* paths) {
    // In a Wine prefix a running wineserver would put the old values back
    // when it exits; switching only half of the theatre is worse than none.
    std::string why;
    if (!platform::RegWritable(&why)) {
        dialog.ShowMessage((kNotChanged + why + ".").c_str());
        return false;
    }

    platform::RegKey* key = platform::RegOpen(platform::kF18Key, platform::RegAccess::Read);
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
    const bool read =
        platform::RegReadString(key, "WorldPath", worldPath, sizeof worldPath, &failure);
    platform::RegClose(key);
    if (read) {
        composed = ComposeTheatrePaths(worldPath, selectedTheatre);
    } else if (failure == platform::RegReadFailure::NotAnsi) {
        // Paths built from a WorldPath read with loss would be written back
        // in place of the player's real ones.
        dialog.ShowMessage(NotAnsiMessage("WorldPath").c_str());
        return false;
    }
    if (!composed || !composed->Fit()) {
        dialog.ShowMessage(kNoRegistryMessage);
        return false;
    }
    *paths = *composed;
    return true;
}

bool CheckSwitch(platform::Dialog& dialog, const char* selectedTheatre, const TheatrePaths& paths) {
    const auto refuse = [&](const std::string& what) {
        dialog.ShowMessage((kNotChanged + what).c_str());
        return false;
    };
    const bool converted = IsIraq(selectedTheatre);
    const std::string remedy =
        converted ? " Run ZRV_Iraq first." : " Reinstall JF18, or correct its WorldPath.";
    if (!IsFolder(paths.theatre.c_str()))
        return refuse(paths.theatre + " does not exist." + remedy);
    if (!IsFolder(paths.mission.c_str()))
        return refuse(paths.mission + " does not exist." + remedy);
    if (converted) {
        const std::string gap = FirstGap(ReadConverterOutputs(paths.install));
        if (!gap.empty())
            return refuse("the converted theatre in " + paths.theatre + " is not complete (" + gap +
                          "). Run ZRV_Iraq again.");
    }
    const std::string data = paths.install + "data\\";
    if (!IsFolder(data.c_str())) return refuse(data + " does not exist. Reinstall JF18.");
    for (const std::string& destination : paths.destination) {
        if (IsFolder(destination.c_str()))
            return refuse(destination +
                          " is a folder, so the theatre's file cannot take its place. Move it "
                          "away first.");
    }
    return true;
}

bool WriteTheatreValues(platform::Dialog& dialog, const char* selectedTheatre,
                        const TheatrePaths& paths) {
    platform::RegKey* key = platform::RegOpen(platform::kF18Key, platform::RegAccess::ReadWrite);
    if (key == nullptr) {
        dialog.ShowMessage(kNoRegistryMessage);
        return false;
    }
    bool all = true;
    all &= WriteValue(dialog, key, "WorldPath", paths.theatre.c_str(), "Trouble -002");
    all &= WriteValue(dialog, key, "terrain", paths.theatre.c_str(), "Trouble -003");
    all &= WriteValue(dialog, key, "WorldName", selectedTheatre, "Trouble -004");
    all &= WriteValue(dialog, key, "mission", paths.mission.c_str(), "Trouble -005");
    platform::RegClose(key);
    return all;
}

bool ReplaceDataFiles(platform::Dialog& dialog, const TheatrePaths& paths) {
    bool all = true;
    for (std::size_t i = 0; i < kDataFileCount; ++i) {
        const char* source = paths.source[i].c_str();
        const char* destination = paths.destination[i].c_str();
        // Without the theatre's copy JF18 keeps the file it has.
        if (!IsFile(source)) {
            dialog.AddLine(kNoteListId, ("  " + paths.source[i] + " is missing: " +
                                         paths.destination[i] + " is left as it is")
                                            .c_str());
            continue;
        }
        // The copy replaces the old file only once it is whole, so a copy
        // that fails (a full disk) leaves JF18 its old file rather than none.
        if (IsFile(destination)) platform::SetAttributes(destination, platform::kAttrNormal);
        if (!platform::CopyFileTo(source, destination, false)) {
            dialog.ShowMessage(("Trouble copying " + paths.source[i] + " to " +
                                paths.destination[i] + ": " + platform::LastErrorText())
                                   .c_str());
            all = false;
        }
    }
    return all;
}

}  // namespace swapper
