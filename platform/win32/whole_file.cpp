#include "platform/win32/whole_file.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/files.h"
#include "platform/temporary_name.h"
#include "platform/win32/error_text.h"

namespace platform::win32 {
namespace {

// Seeds for temporary names: unlike between processes and between calls.
uint64_t NextTemporarySeed() {
    static uint64_t counter = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return ((static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
            static_cast<uint64_t>(now.QuadPart) * 1000000007ull) +
           counter++;
}

}  // namespace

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
