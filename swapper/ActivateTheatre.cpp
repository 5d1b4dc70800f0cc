#include "swapper/ActivateTheatre.h"

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/registry.h"
#include "installation/game_keys.h"
#include "installation/install_folder.h"
#include "installation/program_names.h"
#include "installation/backup_record.h"
#include "installation/converted_theatre.h"
#include "swapper/Theatres.h"

namespace swapper {
namespace {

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
        dialog.ShowMessage((kNotChanged + why + ".").c_str(), platform::MessageKind::Warning);
        return false;
    }

    char worldPath[kPathSize] = {};
    installation::WorldPathRead found;
    const bool read = installation::ReadJF18WorldPath(worldPath, &found);
    if (!found.keyFound) {
        dialog.ShowMessage(kNoRegistryMessage, platform::MessageKind::Error);
        return false;
    }
    // A WorldPath with fewer than two backslashes, or one that would make a
    // path too long for its buffer, counts as no registry at all: nothing is
    // written through a path that is not the one meant.
    std::optional<TheatrePaths> composed;
    if (read) {
        composed = ComposeTheatrePaths(worldPath, selectedTheatre);
    } else if (found.failure == platform::RegReadFailure::NotAnsi) {
        // Paths built from a WorldPath read with loss would be written back
        // in place of the player's real ones.
        dialog.ShowMessage(NotAnsiMessage(installation::kWorldPath).c_str(),
                           platform::MessageKind::Error);
        return false;
    }
    if (!composed || !composed->Fit()) {
        dialog.ShowMessage(kNoRegistryMessage, platform::MessageKind::Error);
        return false;
    }
    *paths = *composed;
    return true;
}

bool CheckSwitch(platform::Dialog& dialog, const char* selectedTheatre, const TheatrePaths& paths) {
    // A path on a line of its own: a box that breaks lines at its width
    // would cut it at a backslash.
    const auto refuse = [&](const std::string& before, const std::string& path,
                            const std::string& after) {
        dialog.ShowMessage((kNotChangedBefore + before + "\n" + path + "\n" + after).c_str(),
                           platform::MessageKind::Warning);
        return false;
    };
    const bool converted = IsIraq(selectedTheatre);
    const std::string remedy =
        converted ? std::string(" Run ") + installation::Programs().converter + " first."
                  : std::string(" Reinstall JF18, or correct its WorldPath.");
    if (!IsFolder(paths.theatre.c_str()))
        return refuse("", paths.theatre, "does not exist." + remedy);
    if (!IsFolder(paths.mission.c_str()))
        return refuse("", paths.mission, "does not exist." + remedy);
    if (converted) {
        // Complete only by the mark a finished conversion leaves, and only
        // while every file is still as it left it: sizes alone pass a cut file.
        std::string why;
        if (!installation::ConversionComplete(paths.install.c_str(), &why))
            return refuse(" the converted theatre in", paths.theatre,
                          "is not complete (" + why + "). Run " +
                              installation::Programs().converter + " again.");
    }
    const std::string data = paths.data;
    if (!IsFolder(data.c_str())) return refuse("", data, "does not exist. Reinstall JF18.");
    // The switch writes its copies there and puts them in place: never in a
    // folder elsewhere that a link leads to.
    if (platform::IsLink(data.c_str()))
        return refuse("", data,
                      "is a link to a folder elsewhere; the swapper changes files only in JF18's "
                      "own folders. Remove the link, or move the folder it leads to in its "
                      "place.");
    for (const std::string& destination : paths.destination) {
        if (IsFolder(destination.c_str()))
            return refuse("", destination,
                          "is a folder, so the theatre's file cannot take its place. Move it "
                          "away first.");
    }
    return true;
}

}  // namespace swapper
