// The file system through the A functions and the C library.
#include <windows.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/win32/ansi_text.h"
#include "platform/temporary_name.h"
#include "platform/win32/error_text.h"

namespace platform {

struct FindHandle {
    HANDLE handle;
};

bool MakeDirectory(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return true;
    win32::SetErrnoFromLastError();
    return false;
}

namespace {

std::string FolderOf(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash == nullptr ? std::string() : std::string(path, slash + 1);
}

// Seeds for temporary names: unlike between processes and between calls.
uint64_t NextTemporarySeed() {
    static uint64_t counter = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return ((static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
            static_cast<uint64_t>(now.QuadPart) * 1000000007ull) +
           counter++;
}

// Copies `source` to a new temporary file in `folder`; its path in `temporary`.
bool CopyToTemporary(const char* source, const std::string& folder, std::string* temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = folder + TemporaryName(NextTemporarySeed());
        if (CopyFileA(source, temporary->c_str(), TRUE)) return true;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

void RemoveQuietly(const std::string& path) {
    const DWORD error = GetLastError();
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
    SetLastError(error);
}

}  // namespace

// Whether two files hold the same bytes.
static bool SameContents(const char* a, const char* b) {
    const HANDLE fa = CreateFileA(a, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fa == INVALID_HANDLE_VALUE) return false;
    const HANDLE fb = CreateFileA(b, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fb == INVALID_HANDLE_VALUE) {
        CloseHandle(fa);
        return false;
    }
    LARGE_INTEGER sa{}, sb{};
    bool same = GetFileSizeEx(fa, &sa) && GetFileSizeEx(fb, &sb) && sa.QuadPart == sb.QuadPart;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    for (LONGLONG left = sa.QuadPart; same && left > 0;) {
        DWORD na = 0, nb = 0;
        same = ReadFile(fa, ba.data(), static_cast<DWORD>(ba.size()), &na, nullptr) &&
               ReadFile(fb, bb.data(), na, &nb, nullptr) && na > 0 && na == nb &&
               std::memcmp(ba.data(), bb.data(), na) == 0;
        left -= na;
    }
    CloseHandle(fb);
    CloseHandle(fa);
    return same;
}

bool CopyFileTo(const char* source, const char* destination, bool failIfExists) {
    const DWORD existing = GetFileAttributesA(destination);
    if (existing != INVALID_FILE_ATTRIBUTES) {
        // CopyFileA refuses a read-only destination; MoveFileEx would not.
        if (failIfExists) {
            errno = EEXIST;
            return false;
        }
        if (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
            errno = EACCES;
            return false;
        }
    }
    const DWORD sourceAttributes = GetFileAttributesA(source);
    if (sourceAttributes == INVALID_FILE_ATTRIBUTES) {
        win32::SetErrnoFromLastError();
        return false;
    }
    if (sourceAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        errno = EISDIR;
        return false;
    }
    // A destination that already is what the copy would make (the same
    // bytes and attributes) is left as it is.
    const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (existing != INVALID_FILE_ATTRIBUTES && (sourceAttributes & kept) == (existing & kept) &&
        SameContents(source, destination))
        return true;
    // CopyFileA would write the destination in place: a full disk or a kill
    // would leave it cut short (and with failIfExists kept for good). The copy
    // goes to a new file in the same folder and takes the real name only whole.
    const std::string folder = FolderOf(destination);
    std::string temporary;
    if (folder.empty() || !CopyToTemporary(source, folder, &temporary)) {
        win32::SetErrnoFromLastError();
        if (!temporary.empty()) RemoveQuietly(temporary);
        return false;
    }
    const DWORD flags = failIfExists ? 0 : MOVEFILE_REPLACE_EXISTING;
    if (MoveFileExA(temporary.c_str(), destination, flags)) return true;
    win32::SetErrnoFromLastError();
    RemoveQuietly(temporary);
    return false;
}

void RemoveTemporaryFiles(const char* folder, const std::vector<std::string>& ownNames) {
    const int saved = errno;
    const std::string pattern = std::string(folder) + "*";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            !IsLeftover(data.cFileName, ownNames))
            continue;
        const std::string path = std::string(folder) + data.cFileName;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    } while (FindNextFileA(find, &data));
    FindClose(find);
    errno = saved;
}

bool RemoveFile(const char* path) {
    if (DeleteFileA(path)) return true;
    win32::SetErrnoFromLastError();
    return false;
}

bool RemoveEmptyDirectory(const char* path) { return RemoveDirectoryA(path) != FALSE; }

namespace {

// A new empty temporary file in the folder of `destination`, of the form the
// next run recognises and removes should this one be killed meanwhile.
bool TemporaryBeside(const char* destination, char (&temporary)[MAX_PATH]) {
    const char* slash = std::strrchr(destination, '\\');
    if (slash == nullptr) return false;
    const std::string folder(destination, slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + TemporaryName(NextTemporarySeed());
        if (name.size() >= MAX_PATH) return false;
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            std::memcpy(temporary, name.c_str(), name.size() + 1);
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

void Discard(const char* temporary) {
    SetFileAttributesA(temporary, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(temporary);
}

// Flushes the temporary file and moves it to `destination`; without
// `replace` the move fails on an existing name.
bool PutInPlace(const char* temporary, const char* destination, bool replace) {
    const DWORD attributes = GetFileAttributesA(temporary);
    SetFileAttributesA(temporary, FILE_ATTRIBUTE_NORMAL);
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    if (ok) {
        ok = FlushFileBuffers(file) != FALSE;
        CloseHandle(file);
    }
    if (ok && attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesA(temporary, attributes);
    if (ok && replace) {
        const DWORD existing = GetFileAttributesA(destination);
        if (existing != INVALID_FILE_ATTRIBUTES &&
            (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
            ok = false;
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    ok = ok && MoveFileExA(temporary, destination, flags) != FALSE;
    if (!ok) Discard(temporary);
    return ok;
}

}  // namespace

bool CopyFileWhole(const char* source, const char* destination, bool replace) {
    const DWORD attributes = GetFileAttributesA(source);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    char temporary[MAX_PATH];
    if (!TemporaryBeside(destination, temporary)) return false;
    if (CopyFileA(source, temporary, FALSE) == FALSE) {
        Discard(temporary);
        return false;
    }
    return PutInPlace(temporary, destination, replace);
}

bool WriteFileWhole(const char* path, const void* data, std::size_t size) {
    char temporary[MAX_PATH];
    if (!TemporaryBeside(path, temporary)) return false;
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    if (ok) {
        DWORD written = 0;
        ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) != FALSE &&
             written == size;
        CloseHandle(file);
    }
    if (!ok) {
        Discard(temporary);
        return false;
    }
    return PutInPlace(temporary, path, true);
}

uint32_t GetAttributes(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes == INVALID_FILE_ATTRIBUTES ? kInvalidAttributes : attributes;
}

bool SetAttributes(const char* path, uint32_t attributes) {
    if (SetFileAttributesA(path, attributes)) return true;
    win32::SetErrnoFromLastError();
    return false;
}

// The W functions, so that a name the ANSI code page cannot hold is left out
// (it could be neither opened nor copied by its ANSI form) instead of given
// with '?' in it, as FindFirstFileA would.
namespace {
bool NextAnsiName(HANDLE handle, WIN32_FIND_DATAW& data, bool first, std::string* name) {
    for (bool have = first;; have = false) {
        if (!have && FindNextFileW(handle, &data) == FALSE) return false;
        std::string ansi;
        if (win32::Narrow(data.cFileName, lstrlenW(data.cFileName), &ansi)) {
            if (name != nullptr) *name = ansi;
            return true;
        }
    }
}
}  // namespace

FindHandle* FindFirst(const char* pattern, std::string* name) {
    std::wstring wide;
    if (pattern == nullptr || !win32::Widen(pattern, &wide)) return nullptr;
    WIN32_FIND_DATAW data;
    HANDLE handle = FindFirstFileW(wide.c_str(), &data);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    if (!NextAnsiName(handle, data, true, name)) {
        FindClose(handle);
        return nullptr;
    }
    return new FindHandle{handle};
}

bool FindNext(FindHandle* handle, std::string* name) {
    if (handle == nullptr) return false;
    WIN32_FIND_DATAW data;
    return NextAnsiName(handle->handle, data, false, name);
}

void FindEnd(FindHandle* handle) {
    if (handle == nullptr) return;
    FindClose(handle->handle);
    delete handle;
}

// Windows refuses to write a read-only file; Wine running as root would not,
// since the host's permission bits do not stop root, so the attribute is
// checked here for every mode that writes.
FILE* OpenStream(const char* path, const char* mode) {
    if (path == nullptr || path[0] == '\0') return nullptr;
    const bool writes = std::strpbrk(mode, "wa+") != nullptr;
    if (writes) {
        const DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            errno = EACCES;
            return nullptr;
        }
    }
    return std::fopen(path, mode);
}

namespace {

// The volume and file index of an existing file or folder.
bool FileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION* info) {
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(handle, info) != FALSE;
    CloseHandle(handle);
    return ok;
}

}  // namespace

bool SameFile(const char* a, const char* b) {
    if (a == nullptr || b == nullptr || a[0] == '\0' || b[0] == '\0') return false;
    char fullA[MAX_PATH];
    char fullB[MAX_PATH];
    const DWORD na = GetFullPathNameA(a, MAX_PATH, fullA, nullptr);
    const DWORD nb = GetFullPathNameA(b, MAX_PATH, fullB, nullptr);
    if (na > 0 && na < MAX_PATH && nb > 0 && nb < MAX_PATH && lstrcmpiA(fullA, fullB) == 0)
        return true;
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return FileIdentity(a, &ia) && FileIdentity(b, &ib) &&
           ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool StreamSize(FILE* file, int64_t* size) {
    if (file == nullptr) return false;
    struct _stat64 status;
    if (_fstat64(_fileno(file), &status) != 0) return false;
    *size = status.st_size;
    return true;
}

std::string LastErrorText() { return std::strerror(errno); }

}  // namespace platform
