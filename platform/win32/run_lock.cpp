#include <windows.h>

#include <cerrno>

#include "platform/path_text.h"
#include "platform/run_lock.h"
#include "platform/win32/error_text.h"

namespace platform {

RunLock::Result RunLock::Acquire(const char* installDirectory, int waitMilliseconds) {
    Release();
    char path[kPathSize];
    if (!JoinPath(path, {installDirectory, kRunLockName})) {
        errno = ENAMETOOLONG;
        return Result::Failed;
    }
    const DWORD folder = GetFileAttributesA(installDirectory);
    if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return Result::NoFolder;
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        win32::SetErrnoFromLastError();
        return Result::Failed;
    }
    for (int waited = 0;; waited += 50) {
        OVERLAPPED at{};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            handle_ = reinterpret_cast<intptr_t>(file);
            return Result::Locked;
        }
        const DWORD error = GetLastError();
        const bool busy = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
        if (!busy || waited >= waitMilliseconds) {
            CloseHandle(file);
            SetLastError(error);
            win32::SetErrnoFromLastError();
            return busy ? Result::Busy : Result::Failed;
        }
        Sleep(50);
    }
}

void RunLock::Release() {
    if (handle_ == kNone) return;
    // Closing the handle drops the lock, as the end of the process would.
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNone;
}

}  // namespace platform
