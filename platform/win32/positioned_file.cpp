#include "platform/positioned_file.h"

#include <windows.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/win32/error_text.h"

namespace platform {
namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

PositionedFile Open(const char* path, bool writes) {
    if (path == nullptr || path[0] == '\0') return PositionedFile();
    // As the C library's fopen: a read-only file refuses writing, and a
    // directory is no file.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        ((attributes & FILE_ATTRIBUTE_DIRECTORY) ||
         (writes && (attributes & FILE_ATTRIBUTE_READONLY)))) {
        SetLastError(ERROR_ACCESS_DENIED);
        win32::SetErrnoFromLastError();
        return PositionedFile();
    }
    // Writing never goes through a link (platform/files.h). A missing file is
    // made with an exclusive create, which also refuses a link that leads
    // nowhere (Wine shows none) rather than create the file it names.
    if (writes && attributes != INVALID_FILE_ATTRIBUTES && IsLink(path)) {
        errno = ELOOP;
        return PositionedFile();
    }
    const DWORD disposition = !writes                                 ? OPEN_EXISTING
                              : attributes == INVALID_FILE_ATTRIBUTES ? CREATE_NEW
                                                                      : OPEN_EXISTING;
    const HANDLE h =
        CreateFileA(path, writes ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        win32::SetErrnoFromLastError();
        return PositionedFile();
    }
    return PositionedFile(reinterpret_cast<intptr_t>(h));
}

OVERLAPPED At(int64_t offset) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    return at;
}

}  // namespace

PositionedFile OpenForReading(const char* path) { return Open(path, false); }
PositionedFile OpenForRewriting(const char* path) { return Open(path, true); }

// On a handle opened without FILE_FLAG_OVERLAPPED, ReadFile and WriteFile
// with an OVERLAPPED offset are synchronous positioned calls.
std::size_t PositionedFile::ReadAt(int64_t offset, void* data, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at = At(offset + static_cast<int64_t>(done));
        const DWORD want = static_cast<DWORD>(size - done > (1u << 30) ? (1u << 30) : size - done);
        DWORD got = 0;
        if (!ReadFile(AsHandle(handle_), static_cast<char*>(data) + done, want, &got, &at) ||
            got == 0)
            break;
        done += got;
    }
    return done;
}

bool PositionedFile::WriteAt(int64_t offset, const void* data, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at = At(offset + static_cast<int64_t>(done));
        const DWORD want = static_cast<DWORD>(size - done > (1u << 30) ? (1u << 30) : size - done);
        DWORD put = 0;
        if (!WriteFile(AsHandle(handle_), static_cast<const char*>(data) + done, want, &put, &at) ||
            put == 0) {
            // The reason as the C library would give it, for the step's detail line.
            win32::SetErrnoFromLastError();
            return false;
        }
        done += put;
    }
    return true;
}

// NTFS allocates as the writes come; nothing to ask for ahead.
void PositionedFile::Reserve(int64_t) const {}

int64_t PositionedFile::Size() const {
    LARGE_INTEGER size;
    if (handle_ == kNone || !GetFileSizeEx(AsHandle(handle_), &size)) return -1;
    return size.QuadPart;
}

bool PositionedFile::Truncate(int64_t size) const {
    if (handle_ == kNone) return false;
    LARGE_INTEGER to;
    to.QuadPart = size;
    if (SetFilePointerEx(AsHandle(handle_), to, nullptr, FILE_BEGIN) &&
        SetEndOfFile(AsHandle(handle_)))
        return true;
    win32::SetErrnoFromLastError();
    return false;
}

bool PositionedFile::Close() {
    const intptr_t handle = handle_;
    handle_ = kNone;
    return handle != kNone && CloseHandle(AsHandle(handle));
}

}  // namespace platform
