// What RunLock needs of each system: its lock file opened, byte 0 tried and
// the file closed. platform/posix and platform/win32 each give these.
#pragma once

#include <cstdint>

namespace platform::lock_file {

enum class Opened { Yes, NoFolder, Failed };

// Opens the lock file `path` in the installation directory `directory`,
// making it when it is not there; NoFolder when `directory` is no folder,
// Failed (errno says why) when the file cannot be opened.
Opened Open(const char* directory, const char* path, intptr_t* handle);

// One attempt at locking byte 0 for writing. False on failure, with errno
// saying why and `*busy` whether another run holds the lock.
bool TryLock(intptr_t handle, bool* busy);

// Closes the file, dropping any lock on it; errno stays as it was.
void Close(intptr_t handle);

void Pause(int milliseconds);

}  // namespace platform::lock_file
