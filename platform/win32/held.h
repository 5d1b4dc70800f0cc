// Where the Windows seam's calls that change the disk act: below a held
// folder (platform/held_folders.h) a name opened with NtCreateFile relative
// to a folder handle reached from it without a link or junction, the file
// then changed through its handle; elsewhere the path, by the A functions.
//
// A link is told by its reparse point (Windows, with FILE_OPEN_REPARSE_POINT)
// or, under Wine, which follows host links whatever the flags say, by the
// name the system gives the handle: the folder's own name and the component,
// or, where the open went through a link, the place it leads to. Wine also
// removes and renames by the name it keeps for a handle, so before each
// change the held folder's own name is checked to lead to it still.
#pragma once

#include <windows.h>

#include <string>

#include "platform/changes.h"

namespace platform::win32 {

// False, with errno set, when the change is to fail unmade.
bool Allowed(Change change);

// The file system's number for an open file or folder, or -1.
LONGLONG FileIndex(HANDLE handle);

class ChangePlace {
public:
    ChangePlace() = default;
    ~ChangePlace();
    ChangePlace(const ChangePlace&) = delete;
    ChangePlace& operator=(const ChangePlace&) = delete;

    // False outside every held folder: the caller acts by path.
    bool held() const { return dir_ != nullptr; }
    HANDLE dir() const { return dir_; }
    const std::wstring& name() const { return name_; }
    const std::wstring& dirName() const { return dirName_; }
    // Names `name` in the folder of `other`, which must outlive this place.
    void BorrowFolderOf(const ChangePlace& other, const std::wstring& name) {
        dir_ = other.dir_;
        owned_ = false;
        dirName_ = other.dirName_;
        name_ = name;
    }

private:
    friend bool PlaceForChange(const char* path, ChangePlace* place);
    HANDLE dir_ = nullptr;
    bool owned_ = false;    // a handle walked to, not a held one
    std::wstring dirName_;  // the folder's name as the system gives it
    std::wstring name_;     // the final component, as given
};

// The place of `path` for a call that changes it; false with errno set (a
// link on the way: ELOOP; a folder missing on the way: ENOENT).
bool PlaceForChange(const char* path, ChangePlace* place);

// What the place names: nothing, a file, a folder, or a link (never
// followed); `attributes` those of a file or folder.
enum class Found { Nothing, File, Folder, Link, Failed };
Found Look(const ChangePlace& place, DWORD* attributes);

// The name at `place` opened (FILE_OPEN) or made (FILE_CREATE) with
// NtCreateFile, never through a link; nullptr with errno set (ELOOP for a
// link). `options` adds FILE_DIRECTORY_FILE or FILE_NON_DIRECTORY_FILE.
HANDLE OpenAt(const ChangePlace& place, ACCESS_MASK access, ULONG disposition, ULONG options,
              ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE);

// Changes made through an open handle; false with errno set.
bool SetAttributesOf(HANDLE file, DWORD attributes, const FILETIME* lastWrite = nullptr);
// Removed when the handle closes.
bool RemoveThrough(HANDLE file, Change kind = Change::Remove);
bool RenameThrough(HANDLE file, const ChangePlace& to, bool replace);

// errno for a failed Nt call.
void SetErrnoFromStatus(LONG status);

// A held folder removed by the seam is held no more, nor those below it;
// its handle is closed first, as it would keep the folder from going.
void ForgetHeldAt(const char* path);

}  // namespace platform::win32
