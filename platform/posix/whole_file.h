// Files put in place whole on the host, the one way every file the programs
// create or replace is written: under a temporary name in the destination's
// folder, written or copied, flushed, then renamed (or, where nothing may be
// replaced, given the name only if it is free), and the folder synced.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform::posix {

// Every path below is relative to the folder descriptor `dir` where one is
// given (a held folder's, platform/posix/held.h), else as on the host.

// Creates a new, empty temporary file in host folder `folder` with `mode`
// (the umask applies) and returns its descriptor, or -1 with errno set.
int CreateTemporaryIn(int dir, const std::string& folder, mode_t mode, std::string* path);
inline int CreateTemporaryIn(const std::string& folder, mode_t mode, std::string* path) {
    return CreateTemporaryIn(AT_FDCWD, folder, mode, path);
}

// Gives `temporary` the name `destination`. With `replace` false an existing
// destination stays and the call fails with EEXIST. The temporary file is
// gone afterwards either way; errno tells why a call failed.
bool PutInPlace(int dir, const std::string& temporary, const std::string& destination,
                bool replace);
inline bool PutInPlace(const std::string& temporary, const std::string& destination, bool replace) {
    return PutInPlace(AT_FDCWD, temporary, destination, replace);
}

// Writes all `size` bytes of `data` to `fd`; false on a write error.
bool WriteAll(int fd, const void* data, std::size_t size);

// Copies `in` to `out` from their current offsets to the end of `in`: in the
// kernel where the file systems allow it, else through a buffer.
bool CopyAll(int in, int out);

// The whole of `in` copied into the new file `out`, which is given `mode`'s
// permission bits, flushed to disk and closed in every case. False with
// errno from the first step that failed; the caller removes the new file.
bool CopyIntoFlushed(int in, int out, mode_t mode);

// The folder of host path `path`, ending in '/' ("." for a bare name).
std::string FolderOf(const std::string& path);

// Flushes the entries of the folder holding `path`, so that a name just put
// in place stays there.
void SyncFolderOf(const std::string& path);

// Whether `destination` may be replaced as a name: nothing there, a link
// (replaced itself, never looked through) or a writable regular file. False
// with errno EISDIR or EACCES.
bool MayReplace(int dir, const std::string& destination);
inline bool MayReplace(const std::string& destination) { return MayReplace(AT_FDCWD, destination); }

// PutInPlace for the files written whole and flushed (CopyFileWhole,
// WriteFileWhole): a replaced destination must be one MayReplace allows, a
// new name is made by a link, and the folder is synced once it is in place
// (unless `syncFolder` is false: the caller syncs it later).
bool PutInPlaceDurably(int dir, const std::string& temporary, const std::string& destination,
                       bool replace, bool syncFolder = true);
inline bool PutInPlaceDurably(const std::string& temporary, const std::string& destination,
                              bool replace, bool syncFolder = true) {
    return PutInPlaceDurably(AT_FDCWD, temporary, destination, replace, syncFolder);
}

// Flushes the folder holding `path` (relative to `dir`).
void SyncFolderOf(int dir, const std::string& path);

// Removes every regular file named in our temporary form in host folder
// `folder`; a link or a folder of that name stays.
void RemoveTemporaryFilesIn(const std::string& folder);
// The same in the folder open as `folderFd` (which stays open).
void RemoveTemporaryFilesIn(int folderFd);

}  // namespace platform::posix
