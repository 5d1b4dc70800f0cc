// Where the POSIX seam's calls that change the disk act: below a held folder
// (platform/held_folders.h) a name in a folder reached from it by descriptor
// without a link; elsewhere the host path, as HostFilePath maps it.
#pragma once

#include <fcntl.h>

#include <functional>
#include <string>

namespace platform::posix {

class ChangePlace {
public:
    ChangePlace() = default;
    ~ChangePlace();
    ChangePlace(const ChangePlace&) = delete;
    ChangePlace& operator=(const ChangePlace&) = delete;
    // Takes over `other`'s folder (its descriptor too), which is left
    // outside every held folder with no name.
    void TakeFrom(ChangePlace& other);

    // The folder the name is relative to: AT_FDCWD outside every held folder.
    int dir() const { return dir_; }
    // The final component below a held folder (as the folder has it, else
    // as given); the whole host path outside.
    const char* name() const { return name_.c_str(); }
    // Another name in the same folder, relative to dir().
    std::string Beside(const std::string& other) const { return folder_ + other; }
    bool held() const { return dir_ != AT_FDCWD; }
    // Flushes the folder's entries to disk.
    void SyncFolder() const;

private:
    friend bool PlaceForChange(const char* ansiPath, ChangePlace* place);
    int dir_ = AT_FDCWD;
    std::string folder_;  // "" below a held folder, the host folder with its '/' outside
    std::string name_;
};

// The place of `ansiPath` for a call that changes it. False with errno set:
// a path the prefix cannot map or a missing folder on the way (ENOENT), a
// link on the way below a held folder (ELOOP), a file there (ENOTDIR).
bool PlaceForChange(const char* ansiPath, ChangePlace* place);

// The folder `ansiFolder` itself, opened to act in: below a held folder
// walked without a link, elsewhere by its host path. The descriptor is the
// caller's to close; -1 with errno set.
int OpenFolderForChange(const char* ansiFolder);

// Calls `each` with every name in the folder `dir` (a descriptor, whose own
// position is left alone), "." and ".." among them, until it returns false.
// False with errno set when the folder cannot be listed.
bool ForEachName(int dir, const std::function<bool(const char* name)>& each);

// A held folder removed by the seam is held no more, nor those below it.
void ForgetHeldAt(const char* ansiPath);

}  // namespace platform::posix
