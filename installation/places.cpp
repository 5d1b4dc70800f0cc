/*
 * Derives an installation's paths from one folder string by plain appending, then holds the
 * folders among them parent first and words a refusal for display.
 */
#include "installation/places.h"

#include "installation/backup_record.h"
#include "installation/run_lock.h"
#include "installation/theatre_layout.h"
#include "platform/files.h"

namespace installation {

// Parents must stay ahead of their children; `ownMission` is not in the list, so HoldPlaces does
// not hold it.
std::vector<std::string> Places::Folders() const {
    return {install, theatre, plugin, backup, kept, mission, own, objects, data};
}

Places PlacesOf(const std::string& installFolder) {
    Places p;
    p.install = installFolder;
    p.theatre = p.install + kTheatre + "\\";
    p.plugin = p.theatre + "plugin\\";
    // kBackupFolder brings its own trailing backslash, unlike kTheatre.
    p.backup = p.theatre + kBackupFolder;
    p.kept = p.backup + TheatreKeptFolder();
    p.mission = p.install + kMissionFolder + "\\";
    p.own = p.install + kOwnTheatre + "\\";
    p.ownMission = p.install + kOwnMissionFolder + "\\";
    p.objects = p.own + "objects\\";
    p.data = p.install + "data\\";
    p.wrapper = p.install + "wrapper.dll";
    p.lock = p.install + kRunLockName;
    return p;
}

// The JF18 folder is tried even when it does not exist, so its absence is not skipped over.
bool HoldPlaces(const Places& places, std::string* why) {
    platform::ReleaseHeldFolders();  // another installation's, or an earlier run's
    for (const std::string& folder : places.Folders()) {
        // What is not there yet is made by the run, through the held folders.
        if (folder != places.install && !platform::Exists(folder.c_str())) continue;
        std::string reason;
        if (!platform::HoldFolder(folder.c_str(), &reason)) {
            *why = reason;
            // Folders held before the refusal stay held until the caller releases them.
            return false;
        }
    }
    return true;
}

std::string PathOnItsOwnLine(const std::string& why) {
    const std::size_t end = why.find("\\ ");
    if (end == std::string::npos) return why;
    return why.substr(0, end + 1) + "\n" + why.substr(end + 2);
}

// With nothing held, succeeds without looking at `folder`.
bool HoldMadeFolder(const std::string& folder, std::string* why) {
    if (!platform::HoldingFolders()) return true;
    return platform::HoldFolder(folder.c_str(), why);
}

}  // namespace installation
