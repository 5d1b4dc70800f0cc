/*
 * Copies a file to a new name, moves one file over another, and tests beforehand whether a file
 * can be replaced. The copy and the move first ask PlaceForChange about the paths they change.
 * Where a held folder covers the destination, they work through handles opened relative to that
 * folder; otherwise they go by path through CopyFileA and MoveFileExA. The test changes nothing
 * and gives its reason as text.
 */
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/replace_file.h"
#include "platform/win32/error_text.h"
#include "platform/win32/held.h"
#include "platform/win32/whole_file.h"

namespace platform {

// A destination that already exists makes the copy fail and is left as it was: FILE_CREATE and
// CopyFileA's TRUE both refuse a taken name.
bool CopyToNewFile(const char* source, const char* destination) {
    win32::ChangePlace at;
    if (!win32::PlaceForChange(destination, &at)) return false;
    if (at.held()) {
        const HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (in == INVALID_HANDLE_VALUE) {
            win32::SetErrnoFromLastError();
            return false;
        }
        // Stays null when the change is refused or the open fails, so both cases fall through to
        // the one cleanup below, which still closes the source.
        HANDLE out = nullptr;
        if (win32::Allowed(Change::Create))
            out = win32::OpenAt(at, GENERIC_READ | GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES,
                                FILE_CREATE, FILE_NON_DIRECTORY_FILE);
        bool ok = out != nullptr && win32::CopyThrough(in, out);
        if (ok && !win32::Allowed(Change::Flush)) {
            ok = false;
        } else if (ok && !FlushFileBuffers(out)) {
            win32::SetErrnoFromLastError();
            ok = false;
        }
        CloseHandle(in);
        if (out != nullptr) {
            // A handle here means FILE_CREATE made the file in this call, so what is discarded is
            // our own partial copy. It has to happen before the handle is closed.
            if (!ok) win32::DiscardThrough(out);
            CloseHandle(out);
        }
        return ok;
    }
    if (!CopyFileA(source, destination, TRUE)) {
        // Saved first, because the cleanup calls below can overwrite the last error.
        const DWORD error = GetLastError();
        // Anything but a name that was taken leaves our own partial file.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            // CopyFileA carries the source's attributes over, and DeleteFileA refuses a read-only
            // file.
            SetFileAttributesA(destination, FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(destination);
        }
        SetLastError(error);
        win32::SetErrnoFromLastError();
        return false;
    }
    // Flushed, so that a power cut after the move finds the bytes there.
    if (win32::FlushFile(destination)) return true;
    const DWORD error = GetLastError();
    DeleteFileA(destination);
    SetLastError(error);
    win32::SetErrnoFromLastError();
    return false;
}

bool MoveOver(const char* from, const char* to) {
    win32::ChangePlace source, destination;
    if (!win32::PlaceForChange(from, &source) || !win32::PlaceForChange(to, &destination))
        return false;
    // The destination alone picks the route: a held source with a destination outside the held
    // folders is still moved by path.
    if (destination.held()) {
        // The file moved is opened for the move without following a link.
        HANDLE file = nullptr;
        if (source.held()) {
            file = win32::OpenAt(source, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN,
                                 FILE_NON_DIRECTORY_FILE);
        } else {
            file =
                CreateFileA(from, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            // CreateFileA fails with INVALID_HANDLE_VALUE but OpenAt with null; turned into null,
            // one test serves both.
            if (file == INVALID_HANDLE_VALUE) {
                win32::SetErrnoFromLastError();
                file = nullptr;
            }
        }
        if (file == nullptr) return false;
        DWORD attributes = 0;
        const win32::Found found = win32::Look(destination, &attributes);
        // Nothing, File and Link go on to the rename; Failed keeps the errno that Look set.
        bool ok = found != win32::Found::Failed;
        if (found == win32::Found::Folder ||
            (found == win32::Found::File && (attributes & FILE_ATTRIBUTE_READONLY) != 0)) {
            errno = EACCES;
            ok = false;
        }
        ok = ok && win32::RenameThrough(file, destination, true);
        CloseHandle(file);
        return ok;
    }
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of turning into a
    // copy.
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    win32::SetErrnoFromLastError();
    return false;
}

bool CanReplace(const char* path, std::string* why) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        win32::SetErrnoFromLastError();
        if (why != nullptr) *why = platform::ErrorText(errno);
        return false;
    }
    // A read-only file is not opened for writing (its attribute is cleared
    // just before it is replaced); deletion is asked for all the same, which
    // is what another program's hold without FILE_SHARE_DELETE refuses.
    const DWORD access = DELETE | FILE_WRITE_ATTRIBUTES |
                         ((attributes & FILE_ATTRIBUTE_READONLY) ? 0 : GENERIC_WRITE);
    // Sharing everything leaves a refusal to come from the file's rights or another program's
    // hold. The answer holds only for this moment, as the handle is closed at once.
    const HANDLE file =
        CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    const DWORD error = GetLastError();
    win32::SetErrnoFromLastError();
    if (why != nullptr)
        *why = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
                   ? "the file is in use by another program; close it (the game, an editor) and "
                     "try again"
                   : platform::ErrorText(errno);
    return false;
}

}  // namespace platform
