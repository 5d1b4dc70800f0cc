// Folders held open while a run changes what is in them, so that a folder
// swapped for a link (or a junction) after it was checked leads nowhere.
//
// The first folder held is the installation's own (a game folder, or drive
// C:, reached through a link is normal: it is opened following links). Each
// later one lies below a folder already held and is opened from the deepest
// of those, component by component, never through a link. While folders are
// held, every call of the file seam that changes the disk on a path inside
// one (platform/files.h, positioned_file.h, whole_file.h, run_lock.h) acts
// relative to the deepest held folder containing it, each further component
// walked without following a link: a link met there fails the call with
// ELOOP's text ("Too many levels of symbolic links") and nothing is made.
// Reads stay by path; paths outside every held folder are as before. The
// paths in messages and logs are the callers' own.
#pragma once

#include <string>

namespace platform {

// Holds the folder `windowsPath` ("C:\Games\JF18\", then
// "C:\Games\JF18\iraq\backup\"; the trailing backslash is optional). True when it is held (or
// was already). False, with a sentence naming the place in `why`, when the
// path is no folder, does not exist (a caller makes it through the seam and
// then holds it), is not below the folder held first, or when a component
// below the held folder it is reached from is a link:
// "C:\Games\JF18\iraq\backup\ is a link to another place".
bool HoldFolder(const char* windowsPath, std::string* why);

// Lets every held folder go; the seam acts by path again.
void ReleaseHeldFolders();

// Whether any folder is held now.
bool HoldingFolders();

// Lets the held folders go when it goes out of scope (a run's end).
class HeldFolders {
public:
    HeldFolders() = default;
    ~HeldFolders() { ReleaseHeldFolders(); }
    HeldFolders(const HeldFolders&) = delete;
    HeldFolders& operator=(const HeldFolders&) = delete;

    bool Hold(const char* windowsPath, std::string* why) { return HoldFolder(windowsPath, why); }
};

}  // namespace platform
