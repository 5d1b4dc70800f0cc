#include "platform/positioned_file.h"

#include <windows.h>
#include <winternl.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/win32/error_text.h"
#include "platform/win32/held.h"

// ntdll's calls under ReadFile and WriteFile, declared here as the DDK does.
extern "C" {
NTSTATUS NTAPI NtReadFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc, PVOID apcContext,
                          PIO_STATUS_BLOCK status, PVOID buffer, ULONG length,
                          PLARGE_INTEGER offset, PULONG key);
NTSTATUS NTAPI NtWriteFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc, PVOID apcContext,
                           PIO_STATUS_BLOCK status, PVOID buffer, ULONG length,
                           PLARGE_INTEGER offset, PULONG key);
}

namespace platform {
namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// A file for writing below a held folder, opened or made relative to its
// folder and never through a link.
PositionedFile OpenAt(const win32::ChangePlace& at) {
    DWORD attributes = 0;
    const win32::Found found = win32::Look(at, &attributes);
    if (found == win32::Found::Failed) return PositionedFile();
    if (found == win32::Found::Link || found == win32::Found::Folder ||
        (found == win32::Found::File && (attributes & FILE_ATTRIBUTE_READONLY) != 0)) {
        errno = found == win32::Found::Link ? ELOOP : EACCES;
        return PositionedFile();
    }
    if (!win32::Allowed(Change::Create)) return PositionedFile();
    const HANDLE h = win32::OpenAt(at, GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                   found == win32::Found::Nothing ? FILE_CREATE : FILE_OPEN,
                                   FILE_NON_DIRECTORY_FILE);
    return h == nullptr ? PositionedFile() : PositionedFile(reinterpret_cast<intptr_t>(h));
}

PositionedFile Open(const char* path, bool writes) {
    if (path == nullptr || path[0] == '\0') return PositionedFile();
    if (writes) {
        win32::ChangePlace at;
        if (!win32::PlaceForChange(path, &at)) return PositionedFile();
        if (at.held()) return OpenAt(at);
    }
    // As the C library's fopen: a read-only file refuses writing, and a
    // directory is no file.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        ((attributes & FILE_ATTRIBUTE_DIRECTORY) ||
         (writes && (attributes & FILE_ATTRIBUTE_READONLY)))) {
        SetLastError(ERROR_ACCESS_DENIED);
        win32::SetErrnoFromLastError();
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) errno = EISDIR;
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

constexpr NTSTATUS kStatusEndOfFile = static_cast<NTSTATUS>(0xC0000011L);
constexpr NTSTATUS kStatusDiskFull = static_cast<NTSTATUS>(0xC000007FL);
constexpr ULONG kLargestPiece = 1u << 30;

ULONG PieceOf(std::size_t left) {
    return static_cast<ULONG>(left > kLargestPiece ? kLargestPiece : left);
}

// The reason as ReadFile and WriteFile would set it, and as the C library
// would give it, for the step's detail line.
void SetErrorFrom(NTSTATUS status) {
    SetLastError(RtlNtStatusToDosError(status));
    win32::SetErrnoFromLastError();
}

}  // namespace

PositionedFile OpenForReading(const char* path) { return Open(path, false); }
PositionedFile OpenForRewriting(const char* path) { return Open(path, true); }

// A handle opened without FILE_FLAG_OVERLAPPED does synchronous I/O, at the
// offset given. ReadFile and WriteFile with an OVERLAPPED offset pass the
// OVERLAPPED as the completion value; ntdll then reports every call for a
// completion port that is never there, which under Wine is a round trip to
// its server (thousands in a run). Called directly with no completion value,
// ntdll does the same read or write without it.
std::size_t PositionedFile::ReadAt(int64_t offset, void* data, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        LARGE_INTEGER at;
        at.QuadPart = offset + static_cast<int64_t>(done);
        IO_STATUS_BLOCK io = {};
        const NTSTATUS status =
            NtReadFile(AsHandle(handle_), nullptr, nullptr, nullptr, &io,
                       static_cast<char*>(data) + done, PieceOf(size - done), &at, nullptr);
        if (status == kStatusEndOfFile || (NT_SUCCESS(status) && io.Information == 0)) {
            // The end of the file, as ReadFile reports it.
            SetLastError(ERROR_HANDLE_EOF);
            errno = 0;
            break;
        }
        if (!NT_SUCCESS(status)) {
            SetErrorFrom(status);  // what the caller's LastErrorText() gives
            break;
        }
        done += io.Information;
    }
    return done;
}

bool PositionedFile::WriteAt(int64_t offset, const void* data, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        LARGE_INTEGER at;
        at.QuadPart = offset + static_cast<int64_t>(done);
        IO_STATUS_BLOCK io = {};
        const NTSTATUS status =
            NtWriteFile(AsHandle(handle_), nullptr, nullptr, nullptr, &io,
                        const_cast<char*>(static_cast<const char*>(data) + done),
                        PieceOf(size - done), &at, nullptr);
        if (!NT_SUCCESS(status) || io.Information == 0) {
            // A write that takes nothing has run out of room.
            SetErrorFrom(NT_SUCCESS(status) ? kStatusDiskFull : status);
            return false;
        }
        done += io.Information;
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
