// The places of one JF18 installation, named once: every step, the undo, the
// swapper and --status take their folders and files from here, and a run
// holds the folders (platform/held_folders.h) so that none of them can be
// swapped for a link to somewhere else while it changes what is in them.
#pragma once

#include <string>
#include <vector>

#include "platform/held_folders.h"

namespace installation {

struct Places {
    std::string install;     // the JF18 folder, "C:\Games\JF18\"
    std::string theatre;     // the converted theatre, install + "iraq\"
    std::string plugin;      // its plug-in folder, theatre + "plugin\"
    std::string backup;      // its backup folder, theatre + "backup\"
    std::string kept;        // the theatre's own files kept there, backup + "iraq\"
    std::string mission;     // its mission folder, install + "iraqMission\"
    std::string own;         // JF18's own theatre, install + "ncape\"
    std::string ownMission;  // its mission folder, install + "Mission\"
    std::string objects;     // own + "objects\"
    std::string data;        // JF18's data folder, install + "data\"
    std::string wrapper;     // install + "wrapper.dll"
    std::string lock;        // install + "Zorvane.lock"

    // The folders a run changes things in, the JF18 folder first, each
    // below one before it.
    std::vector<std::string> Folders() const;
};

// The places of the installation in `installFolder` (ending in a backslash).
Places PlacesOf(const std::string& installFolder);

// Holds the JF18 folder, then each of the places' folders that exists,
// without following a link below the JF18 folder, in place of whatever this
// process held before; the caller's platform::HeldFolders lets them go at
// the run's end. False, with a sentence for the player that names the place
// in `why`, when one of them is a link (or is otherwise no folder that can
// be held): then nothing may be written.
bool HoldPlaces(const Places& places, std::string* why);

// A refusal of HoldPlaces or HoldMadeFolder ("C:\Games\JF18\iraq\ is a
// link to another place") with its path on a line of its own, as a message
// box shows a path whole.
std::string PathOnItsOwnLine(const std::string& why);

// Holds `folder`, just made by the run, when the run holds its places; a
// folder that cannot be held (swapped for a link since it was made) is
// refused as above.
bool HoldMadeFolder(const std::string& folder, std::string* why);

}  // namespace installation
