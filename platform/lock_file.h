// What RunLock needs of each system: its lock file opened, byte 0 tried and
// the file closed. platform/posix and platform/win32 each give these.
#pragma once

#include <cstdint>

namespace platform::lock_file {

enum class Opened { Yes, NoFolder, Failed, Removing };

// Opens the lock file `path` in the installation directory `directory`,
// making it when it is not there, never through a link (one in its place is
// refused); NoFolder when `directory` is no folder, Removing when the name is
// on its way out (Windows keeps a removed file's name until its last handle
// closes) and worth trying again, Failed (errno says why) otherwise.
Opened Open(const char* directory, const char* path, intptr_t* handle);

// Whether the file open as `handle` is still the one named `path`: a run that
// ends by removing the lock file leaves those that waited on it holding a
// lock nobody else can see.
bool StillNamed(intptr_t handle, const char* path);

// One attempt at locking byte 0 for writing. False on failure, with errno
// saying why and `*busy` whether another run holds the lock.
bool TryLock(intptr_t handle, bool* busy);

// Closes the file, dropping any lock on it; errno stays as it was.
void Close(intptr_t handle);

void Pause(int milliseconds);

}  // namespace platform::lock_file
