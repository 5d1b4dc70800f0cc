#include "platform/change_time.h"

#include <windows.h>
#include <winternl.h>

#include <string>

#include "platform/win32/ansi_text.h"

namespace platform {

int64_t ChangeTime(const char* path) {
    std::wstring wide;
    if (path == nullptr || !win32::Widen(path, &wide)) return 0;
    // Opened for its attributes only, with every sharing mode: a file another
    // program holds is read too. A link or junction is not followed.
    const HANDLE file = CreateFileW(
        wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    IO_STATUS_BLOCK io = {};
    FILE_BASIC_INFORMATION basic = {};
    const NTSTATUS status =
        NtQueryInformationFile(file, &io, &basic, sizeof basic, FileBasicInformation);
    CloseHandle(file);
    // In units of 100 ns since 1601; as nanoseconds since 1970 it fits.
    constexpr int64_t k1970 = 116444736000000000;
    if (status < 0 || basic.ChangeTime.QuadPart <= k1970) return 0;
    return (basic.ChangeTime.QuadPart - k1970) * 100;
}

}  // namespace platform
