// The host's side of platform::WholeFile (platform/whole_file.h): temporary
// files made beside their destinations, their bytes written or copied, the
// folder synced, and what a killed run left removed.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {
class WholeFile;
}

namespace platform::posix {

class ChangePlace;

// Every path below is relative to the folder descriptor `dir` where one is
// given (a held folder's, platform/posix/held.h), else as on the host.

// Creates a new, empty temporary file in host folder `folder` with `mode`
// (the umask applies) and returns its descriptor, or -1 with errno set.
int CreateTemporaryIn(int dir, const std::string& folder, mode_t mode, std::string* path);
inline int CreateTemporaryIn(const std::string& folder, mode_t mode, std::string* path) {
    return CreateTemporaryIn(AT_FDCWD, folder, mode, path);
}

// Writes all `size` bytes of `data` to `fd`; false on a write error.
bool WriteAll(int fd, const void* data, std::size_t size);

// The regular file `source` (a Windows path, links followed) opened to be
// read, with its status in `st`; -1 with errno set (EISDIR for what is no
// regular file).
int OpenCopySource(const char* source, struct stat* st);

// Copies `in` to `out` from their current offsets to the end of `in`: in the
// kernel where the file systems allow it, else through a buffer.
bool CopyAll(int in, int out);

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

// Begins `file` for the host path `hostPath` (a file of the prefix's own, such
// as system.reg, outside the drives): replacing it replaces even a read-only
// file; committed, the file gets `mode`.
bool BeginHostFile(WholeFile* file, const std::string& hostPath, mode_t mode);

// WholeFile::Begin for `destination` (a Windows path) at the place a caller
// has found for it already, which the file takes over.
bool BeginAt(WholeFile* file, const char* destination, ChangePlace& place);

// Flushes the folder holding `path` (relative to `dir`).
void SyncFolderOf(int dir, const std::string& path);

// Removes every regular file named in our temporary form in host folder
// `folder`; a link or a folder of that name stays.
void RemoveTemporaryFilesIn(const std::string& folder);
// The same in the folder open as `folderFd` (which stays open).
void RemoveTemporaryFilesIn(int folderFd);

}  // namespace platform::posix
