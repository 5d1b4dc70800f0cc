#include "platform/win32/whole_file.h"

#include <windows.h>
#include <winternl.h>

#include <cerrno>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/win32/error_text.h"
#include "platform/win32/held.h"
#include "platform/temporary_name.h"
#include "platform/win32/error_text.h"

namespace platform::win32 {

uint64_t NextTemporarySeed() {
    static uint64_t counter = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return ((static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
            static_cast<uint64_t>(now.QuadPart) * 1000000007ull) +
           counter++;
}

bool NewTemporaryBeside(const char* destination, const char* source, std::string* temporary) {
    temporary->clear();
    const char* slash = std::strrchr(destination, '\\');
    if (slash == nullptr) return false;
    const std::string folder(destination, slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + TemporaryName(NextTemporarySeed());
        bool made;
        if (source != nullptr) {
            made = CopyFileA(source, name.c_str(), TRUE) != FALSE;
        } else {
            const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            made = file != INVALID_HANDLE_VALUE;
            if (made) CloseHandle(file);
        }
        if (made) {
            *temporary = name;
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            // A copy that failed on its way may have left part of itself.
            if (source != nullptr) *temporary = name;
            return false;
        }
    }
    return false;
}

void Discard(const std::string& path) {
    const DWORD error = GetLastError();
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
    SetLastError(error);
}

bool FlushFile(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    const HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file) != FALSE;
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (ok && attributes != INVALID_FILE_ATTRIBUTES)
        ok = SetFileAttributesA(path, attributes) != FALSE;
    else
        SetLastError(error);
    return ok;
}

bool PutInPlace(const char* temporary, const char* destination, bool replace) {
    // Every failure sets errno itself: a refusal made here calls nothing that
    // would, and errno would still hold an earlier call's reason.
    if (!FlushFile(temporary)) {
        SetErrnoFromLastError();
        Discard(temporary);
        return false;
    }
    if (replace) {
        // A link is replaced as a name, whatever the file it leads to is.
        const DWORD existing = GetFileAttributesA(destination);
        const DWORD refused = existing != INVALID_FILE_ATTRIBUTES && IsLink(destination)
                                  ? FILE_ATTRIBUTE_DIRECTORY
                                  : FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY;
        if (existing != INVALID_FILE_ATTRIBUTES && (existing & refused)) {
            errno = (existing & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR : EACCES;
            Discard(temporary);
            return false;
        }
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExA(temporary, destination, flags)) return true;
    SetErrnoFromLastError();
    Discard(temporary);
    return false;
}

}  // namespace platform::win32

namespace platform::win32 {

HANDLE NewTemporaryAt(const ChangePlace& destination, ChangePlace* temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(NextTemporarySeed());
        temporary->BorrowFolderOf(destination, std::wstring(name.begin(), name.end()));
        if (!Allowed(Change::Create)) return nullptr;
        const HANDLE file =
            OpenAt(*temporary, GENERIC_READ | GENERIC_WRITE | DELETE | FILE_WRITE_ATTRIBUTES,
                   FILE_CREATE, FILE_NON_DIRECTORY_FILE);
        if (file != nullptr || errno != EEXIST) return file;
    }
    return nullptr;
}

bool CopyThrough(HANDLE in, HANDLE out) {
    std::vector<char> block(1 << 20);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(in, block.data(), static_cast<DWORD>(block.size()), &read, nullptr)) {
            SetErrnoFromLastError();
            return false;
        }
        if (read == 0) break;
        if (!Allowed(Change::Write)) return false;
        DWORD written = 0;
        if (!WriteFile(out, block.data(), read, &written, nullptr) || written != read) {
            SetErrnoFromLastError();
            return false;
        }
    }
    // From the file's basic information: GetFileInformationByHandle also
    // asks for the volume, which under Wine costs as much as ten opens.
    FILE_BASIC_INFORMATION source = {};
    IO_STATUS_BLOCK io = {};
    const LONG status =
        NtQueryInformationFile(in, &io, &source, sizeof source, FileBasicInformation);
    if (!NT_SUCCESS(status)) {
        SetErrnoFromStatus(status);
        return false;
    }
    const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                       FILE_ATTRIBUTE_ARCHIVE;
    FILETIME lastWrite;
    lastWrite.dwLowDateTime = source.LastWriteTime.LowPart;
    lastWrite.dwHighDateTime = static_cast<DWORD>(source.LastWriteTime.HighPart);
    return SetAttributesOf(out, source.FileAttributes & kept, &lastWrite);
}

bool PutInPlaceAt(HANDLE temporary, const ChangePlace& destination, bool replace, bool flush) {
    bool ok = true;
    if (flush && !Allowed(Change::Flush)) {
        ok = false;
    } else if (flush && !FlushFileBuffers(temporary)) {
        SetErrnoFromLastError();
        ok = false;
    }
    if (ok && replace) {
        DWORD attributes = 0;
        const Found found = Look(destination, &attributes);
        if (found == Found::Folder ||
            (found == Found::File && (attributes & FILE_ATTRIBUTE_READONLY) != 0)) {
            errno = found == Found::Folder ? EISDIR : EACCES;
            ok = false;
        }
        if (found == Found::Failed) ok = false;
    }
    ok = ok && RenameThrough(temporary, destination, replace);
    if (!ok) DiscardThrough(temporary);
    CloseHandle(temporary);
    return ok;
}

void DiscardThrough(HANDLE temporary) {
    const int saved = errno;
    // A copy of a read-only file is read-only too, which removal refuses.
    SetAttributesOf(temporary, FILE_ATTRIBUTE_NORMAL);
    RemoveThrough(temporary);
    errno = saved;
}

}  // namespace platform::win32
