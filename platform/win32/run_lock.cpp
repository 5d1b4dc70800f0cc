#include <windows.h>

#include <cerrno>

#include "platform/lock_file.h"
#include "platform/win32/error_text.h"
#include "platform/win32/held.h"

namespace platform::lock_file {

Opened Open(const char* directory, const char* path, intptr_t* handle) {
    const DWORD folder = GetFileAttributesA(directory);
    if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return Opened::NoFolder;
    win32::ChangePlace at;
    if (!win32::PlaceForChange(path, &at))
        return errno == ENOENT ? Opened::NoFolder : Opened::Failed;
    if (at.held()) {
        // Opened, else made, relative to its folder and never through a link.
        const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        for (int attempt = 0; attempt < 2; ++attempt) {
            HANDLE file = win32::OpenAt(at, GENERIC_READ | GENERIC_WRITE, FILE_OPEN,
                                        FILE_NON_DIRECTORY_FILE, share);
            if (file == nullptr && errno == ENOENT) {
                if (!win32::Allowed(Change::Create)) return Opened::Failed;
                file = win32::OpenAt(at, GENERIC_READ | GENERIC_WRITE, FILE_CREATE,
                                     FILE_NON_DIRECTORY_FILE, share);
                if (file == nullptr && errno == EEXIST) continue;
            }
            if (file == nullptr) return errno == EACCES ? Opened::Removing : Opened::Failed;
            *handle = reinterpret_cast<intptr_t>(file);
            return Opened::Yes;
        }
        return Opened::Failed;
    }
    // A link in its place would have the file made, or locked, wherever it
    // points. Windows shows one as a reparse point; Wine does not, but it
    // makes a new file with O_EXCL, which a dangling host link refuses.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        errno = EACCES;  // the C library here has no text for ELOOP
        return Opened::Failed;
    }
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = ERROR_SUCCESS;
    // Made by another run between the two tries is met the second time round.
    for (int attempt = 0; attempt < 2 && file == INVALID_HANDLE_VALUE; ++attempt) {
        file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, flags,
                           nullptr);
        if (file != INVALID_HANDLE_VALUE) break;
        error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) break;
        file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, share, nullptr, CREATE_NEW, flags,
                           nullptr);
        error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        SetLastError(error);
        win32::SetErrnoFromLastError();
        // Something there that is neither openable nor absent: a link to nowhere.
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) errno = EACCES;
        // A file removed while others still hold it keeps its name, and
        // refuses every open, until the last of them lets go.
        return error == ERROR_ACCESS_DENIED || error == ERROR_DELETE_PENDING ? Opened::Removing
                                                                             : Opened::Failed;
    }
    *handle = reinterpret_cast<intptr_t>(file);
    return Opened::Yes;
}

bool StillNamed(intptr_t handle, const char* path) {
    BY_HANDLE_FILE_INFORMATION held, named;
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), &held) ||
        held.nNumberOfLinks == 0)
        return false;
    // The name opened afresh (no access asked, every share allowed): a file
    // that is being removed refuses even that.
    HANDLE fresh = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (fresh == INVALID_HANDLE_VALUE) return false;
    const bool same = GetFileInformationByHandle(fresh, &named) &&
                      held.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
                      held.nFileIndexHigh == named.nFileIndexHigh &&
                      held.nFileIndexLow == named.nFileIndexLow;
    CloseHandle(fresh);
    return same;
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
