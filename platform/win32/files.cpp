// The file system through the A functions and the C library.
//
// Links under Wine: a host symbolic link to a file shows no reparse point (a
// link to a folder does), yet DeleteFile, SetFileAttributes, RemoveDirectory
// and every open act on what it leads to. IsLink therefore also asks where
// the open file really is; each call that changes a file asks IsLink first.
#include <windows.h>
#include <winternl.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/file_contents.h"
#include "platform/win32/ansi_text.h"
#include "platform/temporary_name.h"
#include "platform/win32/error_text.h"
#include "platform/win32/held.h"
#include "platform/win32/whole_file.h"
#include "platform/whole_file.h"

namespace platform {

struct FindHandle {
    HANDLE handle;
};

namespace {

// `path` without its trailing backslashes, a drive's root ("C:\") kept whole.
std::string WithoutTrailingSeparator(const char* path) {
    std::string text = path;
    while (text.size() > 3 && (text.back() == '\\' || text.back() == '/')) text.pop_back();
    return text;
}

using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

// GetFinalPathNameByHandleW, from Vista on; nullptr before.
FinalPathFunction FinalPathNameFunction() {
    static const FinalPathFunction function =
        reinterpret_cast<FinalPathFunction>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleW")));
    return function;
}

// Where the file or folder `path` really is, every link on the way followed.
bool FinalPath(const std::wstring& path, std::wstring* final) {
    const FinalPathFunction function = FinalPathNameFunction();
    if (function == nullptr) return false;
    const HANDLE handle =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    std::wstring text(1024, L'\0');
    DWORD n = function(handle, &text[0], static_cast<DWORD>(text.size()), 0);
    if (n >= text.size()) {
        text.assign(n + 1, L'\0');
        n = function(handle, &text[0], static_cast<DWORD>(text.size()), 0);
    }
    CloseHandle(handle);
    if (n == 0 || n >= text.size()) return false;
    text.resize(n);
    *final = text;
    return true;
}

// Whether the existing `path` (no trailing backslash) really is the entry of
// that name in its folder: a link's final path is where it leads instead.
bool LeadsElsewhere(const std::string& path) {
    std::wstring wide;
    if (!win32::Widen(path.c_str(), &wide)) return false;
    wide.resize(std::wcslen(wide.c_str()));
    const std::size_t slash = wide.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash + 1 >= wide.size()) return false;
    // The folder's own final path, so that links above the entry count alike.
    std::wstring folder = wide.substr(0, slash);
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    std::wstring file, parent;
    if (!FinalPath(wide, &file) || !FinalPath(folder, &parent)) return false;
    // The entry's name as the folder lists it (its long name).
    std::wstring name = wide.substr(slash + 1);
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(wide.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        name = data.cFileName;
        FindClose(find);
    }
    if (!parent.empty() && parent.back() != L'\\') parent += L'\\';
    return lstrcmpiW(file.c_str(), (parent + name).c_str()) != 0;
}

// Refuses a link for a call that would otherwise act on what it leads to.
bool RefusedAsLink(const char* path) {
    if (!IsLink(path)) return false;
    errno = ELOOP;
    return true;
}

}  // namespace

bool IsLink(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    const std::string name = WithoutTrailingSeparator(path);
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
    return LeadsElsewhere(name);
}

using win32::ChangePlace;
using win32::Found;

bool MakeDirectory(const char* path) {
    ChangePlace at;
    if (!win32::PlaceForChange(path, &at)) return false;
    if (at.held()) {
        if (!win32::Allowed(Change::MakeFolder)) return false;
        const HANDLE folder =
            win32::OpenAt(at, FILE_LIST_DIRECTORY, FILE_CREATE, FILE_DIRECTORY_FILE);
        if (folder != nullptr) CloseHandle(folder);
        return folder != nullptr;
    }
    if (CreateDirectoryA(path, nullptr)) return true;
    win32::SetErrnoFromLastError();
    return false;
}

namespace {

std::string FolderOf(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash == nullptr ? std::string() : std::string(path, slash + 1);
}

}  // namespace

// Whether two open files hold the same bytes; both are closed.
static bool SameContents(HANDLE fa, HANDLE fb) {
    if (fa == INVALID_HANDLE_VALUE || fa == nullptr || fb == INVALID_HANDLE_VALUE ||
        fb == nullptr) {
        if (fa != INVALID_HANDLE_VALUE && fa != nullptr) CloseHandle(fa);
        if (fb != INVALID_HANDLE_VALUE && fb != nullptr) CloseHandle(fb);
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

static HANDLE OpenToRead(const char* path) {
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Whether the open file `file` holds `bytes`, no more and no less; it is closed.
static bool SameContents(HANDLE file, const std::vector<unsigned char>& bytes) {
    if (file == INVALID_HANDLE_VALUE || file == nullptr) return false;
    LARGE_INTEGER size{};
    bool same = GetFileSizeEx(file, &size) && size.QuadPart == static_cast<LONGLONG>(bytes.size());
    std::vector<unsigned char> there(bytes.size() + 1);
    DWORD done = 0;
    while (same) {
        DWORD n = 0;
        same = ReadFile(file, there.data() + done, static_cast<DWORD>(there.size() - done), &n,
                        nullptr) != FALSE;
        if (n == 0) break;
        done += n;
        same = same && done <= bytes.size();
    }
    CloseHandle(file);
    return same && done == bytes.size() && std::memcmp(there.data(), bytes.data(), done) == 0;
}

static bool SameContents(const char* a, const char* b) {
    return SameContents(OpenToRead(a), OpenToRead(b));
}

namespace {

// What CopyFileUnflushed finds before it copies.
enum class Before { Copy, AlreadyThere, Refused };

// The copy's source: by path, or read before.
struct Source {
    const char* path = nullptr;
    const FileContents* contents = nullptr;
};

// The attributes of the copy's source, which must be a file; false with
// errno set when it is not.
bool SourceAttributes(const Source& source, DWORD* attributes) {
    if (source.contents != nullptr) {
        *attributes = source.contents->attributes;
        return true;
    }
    *attributes = GetFileAttributesA(source.path);
    if (*attributes == INVALID_FILE_ATTRIBUTES) {
        win32::SetErrnoFromLastError();
        return false;
    }
    if (*attributes & FILE_ATTRIBUTE_DIRECTORY) {
        errno = EISDIR;
        return false;
    }
    return true;
}

// Below a held folder.
Before LookBeforeCopyAt(const Source& source, const ChangePlace& to, bool failIfExists) {
    // Without replacing, the move that puts the copy in place refuses any
    // name there, a link's too: no look first (under Wine a name that is
    // not there costs a reading of its whole folder).
    if (failIfExists) {
        DWORD sourceAttributes = 0;
        return SourceAttributes(source, &sourceAttributes) ? Before::Copy : Before::Refused;
    }
    DWORD existing = 0;
    const Found found = win32::Look(to, &existing);
    if (found == Found::Failed) return Before::Refused;
    if (found != Found::Nothing) {
        if (failIfExists) {
            errno = EEXIST;
            return Before::Refused;
        }
        if (found == Found::Folder ||
            (found == Found::File && (existing & FILE_ATTRIBUTE_READONLY) != 0)) {
            errno = EACCES;
            return Before::Refused;
        }
    }
    DWORD sourceAttributes = 0;
    if (!SourceAttributes(source, &sourceAttributes)) return Before::Refused;
    const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (found != Found::File || (sourceAttributes & kept) != (existing & kept)) return Before::Copy;
    const HANDLE there = win32::OpenAt(to, GENERIC_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
    if (source.contents != nullptr ? SameContents(there, source.contents->bytes)
                                   : SameContents(OpenToRead(source.path), there))
        return Before::AlreadyThere;
    return Before::Copy;
}

// By path.
Before LookBeforeCopy(const Source& source, const char* destination, bool failIfExists) {
    const DWORD existing = GetFileAttributesA(destination);
    // A link is replaced as a name by the move; the attributes shown are
    // those of what it leads to, which the copy never touches.
    const bool link = existing != INVALID_FILE_ATTRIBUTES && IsLink(destination);
    if (existing != INVALID_FILE_ATTRIBUTES) {
        // CopyFileA refuses a read-only destination; MoveFileEx would not.
        if (failIfExists) {
            errno = EEXIST;
            return Before::Refused;
        }
        const DWORD refused =
            link ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY;
        if (existing & refused) {
            errno = EACCES;
            return Before::Refused;
        }
    }
    DWORD sourceAttributes = 0;
    if (!SourceAttributes(source, &sourceAttributes)) return Before::Refused;
    // A destination that already is what the copy would make (the same
    // bytes and attributes) is left as it is.
    const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (existing != INVALID_FILE_ATTRIBUTES && !link &&
        (sourceAttributes & kept) == (existing & kept) &&
        (source.contents != nullptr ? SameContents(OpenToRead(destination), source.contents->bytes)
                                    : SameContents(source.path, destination)))
        return Before::AlreadyThere;
    if (FolderOf(destination).empty()) {
        errno = ENOENT;
        return Before::Refused;
    }
    return Before::Copy;
}

// The copy of CopyFileUnflushed and CopyContentsUnflushed.
template <typename Fill>
bool CopyUnflushed(const Source& source, const char* destination, bool failIfExists, Fill fill) {
    Before before;
    {
        ChangePlace at;
        if (!win32::PlaceForChange(destination, &at)) return false;
        before = at.held() ? LookBeforeCopyAt(source, at, failIfExists)
                           : LookBeforeCopy(source, destination, failIfExists);
    }
    if (before != Before::Copy) return before == Before::AlreadyThere;
    // CopyFileA would write the destination in place: a full disk or a kill
    // would leave it cut short (and with failIfExists kept for good). The copy
    // goes to a new file in the same folder and takes the real name only whole.
    WholeFile copy;
    return copy.Begin(destination) && fill(copy) &&
           copy.Commit(failIfExists ? Replace::No : Replace::Yes, Durability::Unflushed);
}

}  // namespace

bool CopyFileUnflushed(const char* source, const char* destination, bool failIfExists) {
    return CopyUnflushed(Source{source, nullptr}, destination, failIfExists,
                         [source](WholeFile& copy) { return copy.CopyFrom(source); });
}

bool CopyContentsUnflushed(const FileContents& source, const char* destination, bool failIfExists) {
    return CopyUnflushed(Source{nullptr, &source}, destination, failIfExists,
                         [&source](WholeFile& copy) { return copy.CopyFrom(source); });
}

bool ReadFileContents(const char* path, FileContents* out, std::size_t most) {
    const HANDLE in = OpenToRead(path);
    if (in == INVALID_HANDLE_VALUE) {
        win32::SetErrnoFromLastError();
        return false;
    }
    // From the file's basic information: GetFileInformationByHandle also
    // asks for the volume, which under Wine costs as much as ten opens.
    FILE_BASIC_INFORMATION basic = {};
    IO_STATUS_BLOCK io = {};
    LARGE_INTEGER size{};
    bool ok =
        NT_SUCCESS(NtQueryInformationFile(in, &io, &basic, sizeof basic, FileBasicInformation)) &&
        GetFileSizeEx(in, &size);
    if (!ok) {
        win32::SetErrnoFromLastError();
    } else if (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        errno = EISDIR;
        ok = false;
    } else if (static_cast<unsigned long long>(size.QuadPart) > most) {
        errno = EFBIG;
        ok = false;
    }
    if (ok) {
        out->bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD done = 0;
        while (ok && done < out->bytes.size()) {
            DWORD n = 0;
            ok = ReadFile(in, out->bytes.data() + done,
                          static_cast<DWORD>(out->bytes.size() - done), &n, nullptr) != FALSE;
            if (!ok) {
                win32::SetErrnoFromLastError();
            } else if (n == 0) {
                errno = EIO;  // cut short since its size was read
                ok = false;
            }
            done += n;
        }
        out->attributes = basic.FileAttributes;
        out->lastWrite = static_cast<uint64_t>(basic.LastWriteTime.QuadPart);
    }
    CloseHandle(in);
    return ok;
}

namespace {

// Whether a name removed through its handle has gone. Wine removes by the
// name it keeps for the handle, and leaves the file where that name no
// longer leads to it (the folder swapped for a link meanwhile), while the
// call reports success.
bool Gone(const ChangePlace& at) {
    DWORD attributes = 0;
    const Found found = win32::Look(at, &attributes);
    if (found == Found::Nothing || (found == Found::Failed && errno == EACCES)) return true;
    errno = ELOOP;
    return false;
}

// Removes the file at the held place: a link or a folder refused, a
// read-only file too unless `evenReadOnly`.
bool RemoveAt(const ChangePlace& at, bool evenReadOnly) {
    DWORD attributes = 0;
    switch (win32::Look(at, &attributes)) {
    case Found::Nothing:
        errno = ENOENT;
        return false;
    case Found::Link:
        errno = ELOOP;
        return false;
    case Found::Folder:
        errno = EACCES;
        return false;
    case Found::Failed:
        return false;
    case Found::File:
        break;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 && !evenReadOnly) {
        errno = EACCES;
        return false;
    }
    const HANDLE file = win32::OpenAt(at, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                      FILE_OPEN, FILE_NON_DIRECTORY_FILE);
    if (file == nullptr) return false;
    bool ok = (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
              win32::SetAttributesOf(file, FILE_ATTRIBUTE_NORMAL);
    ok = ok && win32::RemoveThrough(file);
    CloseHandle(file);
    return ok && Gone(at);
}

}  // namespace

void RemoveTemporaryFiles(const char* folder) {
    const int saved = errno;
    const std::string pattern = std::string(folder) + "*";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            !IsTemporaryName(data.cFileName))
            continue;
        const std::string path = std::string(folder) + data.cFileName;
        ChangePlace at;
        if (!win32::PlaceForChange(path.c_str(), &at)) continue;
        if (at.held()) {
            RemoveAt(at, true);
            continue;
        }
        if (IsLink(path.c_str())) continue;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    } while (FindNextFileA(find, &data));
    FindClose(find);
    errno = saved;
}

bool RemoveFile(const char* path) {
    ChangePlace at;
    if (!win32::PlaceForChange(path, &at)) return false;
    if (at.held()) return RemoveAt(at, false);
    if (RefusedAsLink(path)) return false;
    if (DeleteFileA(path)) return true;
    win32::SetErrnoFromLastError();
    return false;
}

bool RemoveEmptyDirectory(const char* path) {
    ChangePlace at;
    if (!win32::PlaceForChange(path, &at)) return false;
    if (at.held()) {
        DWORD attributes = 0;
        const Found found = win32::Look(at, &attributes);
        if (found != Found::Folder) {
            if (found != Found::Failed) errno = found == Found::Link ? ELOOP : ENOENT;
            if (found == Found::File) errno = ENOTDIR;
            return false;
        }
        // Held, the folder could not go: it is let go first.
        win32::ForgetHeldAt(path);
        const HANDLE folder =
            win32::OpenAt(at, DELETE | FILE_LIST_DIRECTORY, FILE_OPEN, FILE_DIRECTORY_FILE);
        if (folder == nullptr) return false;
        const bool ok = win32::RemoveThrough(folder, Change::RemoveFolder);
        CloseHandle(folder);
        return ok && Gone(at);
    }
    if (RefusedAsLink(path)) return false;
    if (RemoveDirectoryA(path)) return true;
    win32::SetErrnoFromLastError();
    return false;
}

bool CopyFileWhole(const char* source, const char* destination, bool replace, FolderSync) {
    WholeFile copy;
    return copy.Begin(destination) && copy.CopyFrom(source) &&
           copy.Commit(replace ? Replace::Yes : Replace::No, Durability::Flushed);
}

bool WriteFileWhole(const char* path, const void* data, std::size_t size, FolderSync) {
    WholeFile file;
    return file.Begin(path) && file.Write(data, size) &&
           file.Commit(Replace::Yes, Durability::Flushed);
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

// Every flushed commit of a WholeFile is written through.
void SyncFolder(const char*) {}

std::vector<bool> ExistIn(const char* folder, const std::vector<std::string>& names) {
    std::vector<bool> there(names.size(), false);
    for (std::size_t i = 0; i < names.size(); ++i)
        there[i] = Exists((std::string(folder) + names[i]).c_str());
    return there;
}

uint32_t GetAttributes(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes == INVALID_FILE_ATTRIBUTES ? kInvalidAttributes : attributes;
}

bool SetAttributes(const char* path, uint32_t attributes) {
    ChangePlace at;
    if (!win32::PlaceForChange(path, &at)) return false;
    if (at.held()) {
        DWORD existing = 0;
        const Found found = win32::Look(at, &existing);
        if (found == Found::Nothing || found == Found::Link) {
            errno = found == Found::Link ? ELOOP : ENOENT;
            return false;
        }
        if (found == Found::Failed) return false;
        const HANDLE file =
            win32::OpenAt(at, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_OPEN, 0);
        if (file == nullptr) return false;
        const bool ok = win32::SetAttributesOf(file, attributes);
        CloseHandle(file);
        return ok;
    }
    if (RefusedAsLink(path)) return false;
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
// checked here for every mode that writes. A link is refused for writing.
namespace {

// OpenStream for writing below a held folder: the file opened or made
// relative to its folder, never through a link, and only then cut short.
FILE* OpenStreamAt(const ChangePlace& at, const char* mode) {
    DWORD attributes = 0;
    const Found found = win32::Look(at, &attributes);
    if (found == Found::Failed) return nullptr;
    if (found == Found::Link || found == Found::Folder ||
        (found == Found::File && (attributes & FILE_ATTRIBUTE_READONLY) != 0)) {
        errno = found == Found::Link ? ELOOP : found == Found::Folder ? EISDIR : EACCES;
        return nullptr;
    }
    if (found == Found::Nothing && mode[0] == 'r') {
        errno = ENOENT;
        return nullptr;
    }
    const bool reads = mode[0] == 'r' || std::strchr(mode, '+') != nullptr;
    const ACCESS_MASK access = GENERIC_WRITE | FILE_READ_ATTRIBUTES | (reads ? GENERIC_READ : 0);
    if (!win32::Allowed(Change::Create)) return nullptr;
    const HANDLE file = win32::OpenAt(at, access, found == Found::Nothing ? FILE_CREATE : FILE_OPEN,
                                      FILE_NON_DIRECTORY_FILE);
    if (file == nullptr) return nullptr;
    if (mode[0] == 'w' && found != Found::Nothing) {
        bool cut = win32::Allowed(Change::Size);
        if (cut && !SetEndOfFile(file)) {
            win32::SetErrnoFromLastError();
            cut = false;
        }
        if (!cut) {
            CloseHandle(file);
            return nullptr;
        }
    }
    int flags = mode[0] == 'a' ? _O_APPEND : 0;
    if (std::strchr(mode, 'b') == nullptr) flags |= _O_TEXT;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags);
    if (fd < 0) {
        CloseHandle(file);
        return nullptr;
    }
    FILE* stream = _fdopen(fd, mode);
    if (stream == nullptr) _close(fd);
    return stream;
}

}  // namespace

FILE* OpenStream(const char* path, const char* mode) {
    if (path == nullptr || path[0] == '\0' || mode == nullptr) return nullptr;
    const bool writes = std::strpbrk(mode, "wa+") != nullptr;
    if (writes) {
        ChangePlace at;
        if (!win32::PlaceForChange(path, &at)) return nullptr;
        if (at.held()) return OpenStreamAt(at, mode);
        const DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && IsLink(path)) {
            errno = ELOOP;
            return nullptr;
        }
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            errno = EACCES;
            return nullptr;
        }
        // Wine shows no link that leads nowhere, and fopen would create the
        // file it names elsewhere: a new file is made here first, which an
        // exclusive create refuses to make through any link.
        if (attributes == INVALID_FILE_ATTRIBUTES && (mode[0] == 'w' || mode[0] == 'a')) {
            const HANDLE made = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            if (made == INVALID_HANDLE_VALUE) {
                win32::SetErrnoFromLastError();
                return nullptr;
            }
            CloseHandle(made);
            FILE* file = std::fopen(path, mode);
            if (file == nullptr) {
                const int saved = errno;
                DeleteFileA(path);
                errno = saved;
            }
            return file;
        }
    }
    // The C library tells a sharing violation as EACCES; the system's own
    // error says whether another program holds the file.
    SetLastError(ERROR_SUCCESS);
    FILE* file = std::fopen(path, mode);
    if (file == nullptr && errno == EACCES &&
        (GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_LOCK_VIOLATION))
        errno = EBUSY;
    return file;
}

namespace {

// An existing file or folder opened to ask who it is, or nullptr.
HANDLE OpenIdentity(const char* path) {
    const HANDLE handle =
        CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// Whether two open handles are one file: the same number, and then (asked
// only then: under Wine the volume costs as much as ten opens) the same
// volume and number as GetFileInformationByHandle gives them.
bool SameIdentity(HANDLE a, HANDLE b) {
    const LONGLONG ia = win32::FileIndex(a);
    if (ia != -1 && ia != win32::FileIndex(b)) return false;
    BY_HANDLE_FILE_INFORMATION fa, fb;
    return GetFileInformationByHandle(a, &fa) && GetFileInformationByHandle(b, &fb) &&
           fa.dwVolumeSerialNumber == fb.dwVolumeSerialNumber &&
           fa.nFileIndexHigh == fb.nFileIndexHigh && fa.nFileIndexLow == fb.nFileIndexLow;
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
    const HANDLE ha = OpenIdentity(a);
    if (ha == nullptr) return false;
    const HANDLE hb = OpenIdentity(b);
    const bool same = hb != nullptr && SameIdentity(ha, hb);
    if (hb != nullptr) CloseHandle(hb);
    CloseHandle(ha);
    return same;
}

bool StreamSize(FILE* file, int64_t* size) {
    if (file == nullptr) return false;
    struct _stat64 status;
    if (_fstat64(_fileno(file), &status) != 0) return false;
    *size = status.st_size;
    return true;
}

std::string LastErrorText() { return ErrorText(errno); }

// msvcrt has no text for ELOOP (a refused link), glibc's is used; EBUSY
// comes only from a sharing or lock violation here (win32/error_text.h).
std::string ErrorText(int error) {
    if (error == ELOOP) return "Too many levels of symbolic links";
    if (error == EBUSY) return "the file is in use by another program";
    return std::strerror(error);
}

}  // namespace platform
