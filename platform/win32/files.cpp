// The file system through the A functions and the C library.
#include <windows.h>

#include <sys/stat.h>

#include <cstring>

#include "platform/files.h"

namespace platform {

struct FindHandle {
    HANDLE handle;
};

bool MakeDirectory(const char* path) { return CreateDirectoryA(path, nullptr) != FALSE; }

bool CopyFileTo(const char* source, const char* destination, bool failIfExists) {
    const DWORD existing = GetFileAttributesA(destination);
    if (failIfExists || existing == INVALID_FILE_ATTRIBUTES)
        return CopyFileA(source, destination, failIfExists ? TRUE : FALSE) != FALSE;
    // CopyFileA refuses a read-only destination; MoveFileEx would not.
    if (existing & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return false;
    // CopyFileA would truncate the old file first and delete it when the copy
    // fails (a full disk). The copy goes to a new file in the same folder and
    // takes the old one's place only when whole.
    const char* slash = std::strrchr(destination, '\\');
    if (slash == nullptr) return false;
    const std::string folder(destination, slash + 1);
    char temporary[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "zrv", 0, temporary) == 0) return false;
    const bool ok = CopyFileA(source, temporary, FALSE) != FALSE &&
                    MoveFileExA(temporary, destination, MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!ok) {
        SetFileAttributesA(temporary, FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(temporary);
    }
    return ok;
}

bool RemoveFile(const char* path) { return DeleteFileA(path) != FALSE; }

bool RemoveEmptyDirectory(const char* path) { return RemoveDirectoryA(path) != FALSE; }

namespace {

// A new empty temporary file in the folder of `destination`.
bool TemporaryBeside(const char* destination, char (&temporary)[MAX_PATH]) {
    const char* slash = std::strrchr(destination, '\\');
    if (slash == nullptr) return false;
    const std::string folder(destination, slash + 1);
    return GetTempFileNameA(folder.c_str(), "zrv", 0, temporary) != 0;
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
    return SetFileAttributesA(path, attributes) != FALSE;
}

FindHandle* FindFirst(const char* pattern, std::string* name) {
    WIN32_FIND_DATAA data;
    HANDLE handle = FindFirstFileA(pattern, &data);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    if (name != nullptr) *name = data.cFileName;
    return new FindHandle{handle};
}

bool FindNext(FindHandle* handle, std::string* name) {
    if (handle == nullptr) return false;
    WIN32_FIND_DATAA data;
    if (FindNextFileA(handle->handle, &data) == FALSE) return false;
    if (name != nullptr) *name = data.cFileName;
    return true;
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
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return nullptr;
    }
    return std::fopen(path, mode);
}

bool StreamSize(FILE* file, int64_t* size) {
    if (file == nullptr) return false;
    struct _stat64 status;
    if (_fstat64(_fileno(file), &status) != 0) return false;
    *size = status.st_size;
    return true;
}

}  // namespace platform
