#include <windows.h>

#include <cerrno>

#include "platform/lock_file.h"
#include "platform/win32/error_text.h"

namespace platform::lock_file {

Opened Open(const char* directory, const char* path, intptr_t* handle) {
    const DWORD folder = GetFileAttributesA(directory);
    if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return Opened::NoFolder;
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        win32::SetErrnoFromLastError();
        return Opened::Failed;
    }
    *handle = reinterpret_cast<intptr_t>(file);
    return Opened::Yes;
}

bool TryLock(intptr_t handle, bool* busy) {
    OVERLAPPED at{};
    if (LockFileEx(reinterpret_cast<HANDLE>(handle),
                   LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return true;
    const DWORD error = GetLastError();
    *busy = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
    win32::SetErrnoFromLastError();
    return false;
}

void Close(intptr_t handle) {
    const DWORD error = GetLastError();
    const int saved = errno;
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    SetLastError(error);
    errno = saved;
}

void Pause(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace platform::lock_file
