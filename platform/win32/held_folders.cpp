// Held folders as handles: the first opened by its path (links above and at
// it followed), every later one relative to the held folder above it with
// NtCreateFile, a component at a time, FILE_OPEN_REPARSE_POINT and
// FILE_DIRECTORY_FILE, without FILE_SHARE_DELETE, so that Windows lets no
// other program rename or replace a held folder while it is held.
#include "platform/held_folders.h"
#include "platform/held_refusal.h"

#include <windows.h>
#include <winternl.h>

#include <cerrno>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <vector>

#include "platform/win32/ansi_text.h"
#include "platform/win32/error_text.h"
#include "platform/win32/held.h"

extern "C" BOOLEAN NTAPI RtlEqualUnicodeString(const UNICODE_STRING* a, const UNICODE_STRING* b,
                                               BOOLEAN caseInsensitive);

namespace platform {
namespace {

constexpr LONG kNameNotFound = static_cast<LONG>(0xC0000034L);
constexpr LONG kPathNotFound = static_cast<LONG>(0xC000003AL);
constexpr LONG kNoSuchFile = static_cast<LONG>(0xC000000FL);
constexpr LONG kNotADirectory = static_cast<LONG>(0xC0000103L);
constexpr ULONG kFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

UNICODE_STRING Counted(const std::wstring& text) {
    UNICODE_STRING u;
    u.Buffer = const_cast<PWSTR>(text.c_str());
    u.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
    u.MaximumLength = u.Length;
    return u;
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
    const UNICODE_STRING ua = Counted(a);
    const UNICODE_STRING ub = Counted(b);
    return a.size() == b.size() && RtlEqualUnicodeString(&ua, &ub, TRUE);
}

// The name the system gives an open file or folder ("\??\C:\Games\JF18",
// "\Device\HarddiskVolume1\Games\JF18"); empty when it has none to give.
std::wstring NameOf(HANDLE handle) {
    alignas(8) char buffer[4096];
    ULONG length = 0;
    if (!NT_SUCCESS(NtQueryObject(handle, static_cast<OBJECT_INFORMATION_CLASS>(1), buffer,
                                  sizeof buffer - sizeof(wchar_t), &length)))
        return {};
    const UNICODE_STRING* name = reinterpret_cast<const UNICODE_STRING*>(buffer);
    return name->Buffer != nullptr ? std::wstring(name->Buffer, name->Length / sizeof(wchar_t))
                                   : std::wstring();
}

std::wstring Below(const std::wstring& dirName, const std::wstring& name) {
    return !dirName.empty() && dirName.back() == L'\\' ? dirName + name : dirName + L"\\" + name;
}

// The attributes of an open file, or INVALID_FILE_ATTRIBUTES. (Not from
// GetFileInformationByHandle, which also asks for the volume: under Wine
// that costs as much as ten opens.)
DWORD AttributesOf(HANDLE handle) {
    FILE_BASIC_INFORMATION basic = {};
    IO_STATUS_BLOCK io = {};
    return NT_SUCCESS(
               NtQueryInformationFile(handle, &io, &basic, sizeof basic, FileBasicInformation))
               ? basic.FileAttributes
               : INVALID_FILE_ATTRIBUTES;
}

// Whether the handle opened as `name` in the folder named `dirName` is what
// a link leads to instead of that entry; `attributes` gets its attributes.
bool IsLinkHandle(HANDLE handle, const std::wstring& dirName, const std::wstring& name,
                  DWORD* attributes) {
    *attributes = AttributesOf(handle);
    if (*attributes != INVALID_FILE_ATTRIBUTES && (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return true;
    return !SameIgnoringCase(NameOf(handle), Below(dirName, name));
}

HANDLE OpenRelative(HANDLE dir, const std::wstring& name, ACCESS_MASK access, ULONG share,
                    ULONG disposition, ULONG options, LONG* status) {
    UNICODE_STRING counted = Counted(name);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &counted, OBJ_CASE_INSENSITIVE, dir, nullptr);
    IO_STATUS_BLOCK io = {};
    HANDLE handle = nullptr;
    *status = NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr,
                           FILE_ATTRIBUTE_NORMAL, share, disposition,
                           options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT |
                               FILE_OPEN_FOR_BACKUP_INTENT,
                           nullptr, 0);
    return NT_SUCCESS(*status) ? handle : nullptr;
}

int ErrnoOf(LONG status) {
    if (status == kNameNotFound || status == kPathNotFound || status == kNoSuchFile) return ENOENT;
    if (status == kNotADirectory) return ENOTDIR;
    SetLastError(RtlNtStatusToDosError(status));
    return win32::ErrnoFor(GetLastError());
}

// The folder `part` in the folder `dir` (named `dirName`), reached without a
// link; nullptr with errno set. `name` gets its name as the system gives it.
HANDLE OpenFolderBelow(HANDLE dir, const std::wstring& dirName, const std::wstring& part,
                       std::wstring* name) {
    LONG status = 0;
    const HANDLE folder = OpenRelative(dir, part, kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       FILE_OPEN, FILE_DIRECTORY_FILE, &status);
    if (folder == nullptr) {
        errno = ErrnoOf(status);
        return nullptr;
    }
    DWORD attributes = 0;
    if (IsLinkHandle(folder, dirName, part, &attributes)) {
        CloseHandle(folder);
        errno = ELOOP;
        return nullptr;
    }
    *name = Below(dirName, part);
    return folder;
}

struct Split {
    wchar_t drive = 0;
    std::vector<std::wstring> parts;
};

// A drive path in UTF-16, "." dropped and ".." going up, never above the root.
bool SplitPath(const char* path, Split* split) {
    std::wstring wide;
    if (path == nullptr || !win32::Widen(path, &wide)) return false;
    wide.resize(std::wcslen(wide.c_str()));
    if (wide.size() < 3 || !std::iswalpha(wide[0]) || wide[1] != L':' ||
        (wide[2] != L'\\' && wide[2] != L'/'))
        return false;
    split->drive = static_cast<wchar_t>(std::towupper(wide[0]));
    split->parts.clear();
    std::wstring current;
    for (std::size_t i = 3; i <= wide.size(); ++i) {
        if (i == wide.size() || wide[i] == L'\\' || wide[i] == L'/') {
            if (current == L"..") {
                if (!split->parts.empty()) split->parts.pop_back();
            } else if (!current.empty() && current != L".") {
                split->parts.push_back(current);
            }
            current.clear();
        } else {
            current += wide[i];
        }
    }
    return true;
}

struct Held {
    Split split;
    HANDLE handle;
    std::wstring name;    // as the system gave it when it was held
    std::string windows;  // as the caller named it, for messages
    // Found still in its place by its name since it was held (StillThere).
    bool confirmed = false;
};

std::mutex g_mutex;
std::vector<Held> g_held;

bool Holds(const Held& held, const Split& split, std::size_t count) {
    if (held.split.drive != split.drive || held.split.parts.size() > count) return false;
    for (std::size_t i = 0; i < held.split.parts.size(); ++i)
        if (!SameIgnoringCase(held.split.parts[i], split.parts[i])) return false;
    return true;
}

Held* DeepestHolding(const Split& split, std::size_t count) {
    Held* deepest = nullptr;
    for (Held& held : g_held)
        if (Holds(held, split, count) &&
            (deepest == nullptr || held.split.parts.size() > deepest->split.parts.size()))
            deepest = &held;
    return deepest;
}

// Whether the held folder's name still leads to it: Wine, which follows host
// links, renames and removes by that name. Asked at the first change below
// it, once: from then on Windows lets no program rename or replace it (the
// handle shares no deletion), and under Wine only a host process could,
// which has every right the converter has. (Each look costs an open, a
// close and a name under Wine: asked at every change it was a third of the
// copies' time.)
bool StillThere(Held& held) {
    if (held.confirmed) return true;
    if (held.name.empty()) return false;
    LONG status = 0;
    const HANDLE fresh =
        OpenRelative(nullptr, held.name, FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, 0, &status);
    if (fresh == nullptr) return false;
    const LONGLONG index = win32::FileIndex(fresh);
    const bool same = index != -1 && index == win32::FileIndex(held.handle) &&
                      SameIgnoringCase(NameOf(fresh), held.name);
    CloseHandle(fresh);
    held.confirmed = same;
    return same;
}

std::string WindowsPrefix(const char* path, const Split& split, std::size_t count) {
    std::string text(path, 2);
    text += '\\';
    for (std::size_t i = 0; i < count && i < split.parts.size(); ++i) {
        std::string ansi;
        win32::Narrow(split.parts[i].c_str(), static_cast<int>(split.parts[i].size()), &ansi);
        text += ansi + "\\";
    }
    return text;
}

}  // namespace

bool HoldFolder(const char* windowsPath, std::string* why) {
    std::string ignored;
    if (why == nullptr) why = &ignored;
    Split split;
    if (!SplitPath(windowsPath, &split)) {
        *why = std::string(windowsPath != nullptr ? windowsPath : "(none)") +
               " is not a folder on a drive";
        return false;
    }
    const std::size_t count = split.parts.size();
    const std::string place = WindowsPrefix(windowsPath, split, count);
    std::lock_guard<std::mutex> hold(g_mutex);
    if (g_held.empty()) {
        // The installation's own folder: links above and at it are normal.
        std::wstring wide;
        win32::Widen(windowsPath, &wide);
        const HANDLE folder =
            CreateFileW(wide.c_str(), kFolderAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (folder == INVALID_HANDLE_VALUE) {
            win32::SetErrnoFromLastError();
            *why = HoldRefusal(place, errno);
            return false;
        }
        const DWORD attributes = AttributesOf(folder);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            CloseHandle(folder);
            *why = HoldRefusal(place, ENOTDIR);
            return false;
        }
        g_held.push_back({split, folder, NameOf(folder), place});
        return true;
    }
    Held* from = DeepestHolding(split, count);
    if (from == nullptr) {
        *why = place + " is not inside the folder held, " + g_held[0].windows;
        return false;
    }
    if (from->split.parts.size() == count) return true;
    if (!StillThere(*from)) {
        *why = HoldRefusal(from->windows, ELOOP);
        return false;
    }
    HANDLE at = from->handle;
    std::wstring atName = from->name;
    for (std::size_t i = from->split.parts.size(); i < count; ++i) {
        std::wstring name;
        const HANDLE next = OpenFolderBelow(at, atName, split.parts[i], &name);
        if (at != from->handle) CloseHandle(at);
        if (next == nullptr) {
            *why = HoldRefusal(WindowsPrefix(windowsPath, split, i + 1), errno);
            return false;
        }
        at = next;
        atName = name;
    }
    g_held.push_back({split, at, atName, place});
    return true;
}

void ReleaseHeldFolders() {
    std::lock_guard<std::mutex> hold(g_mutex);
    for (const Held& held : g_held) CloseHandle(held.handle);
    g_held.clear();
}

bool HoldingFolders() {
    std::lock_guard<std::mutex> hold(g_mutex);
    return !g_held.empty();
}

namespace win32 {

LONGLONG FileIndex(HANDLE handle) {
    LARGE_INTEGER index = {};
    IO_STATUS_BLOCK io = {};
    return NT_SUCCESS(NtQueryInformationFile(handle, &io, &index, sizeof index,
                                             static_cast<FILE_INFORMATION_CLASS>(6)))
               ? index.QuadPart
               : -1;
}

bool Allowed(Change change) {
    const int error = BeforeChange(change);
    if (error != 0) errno = error;
    return error == 0;
}

void SetErrnoFromStatus(LONG status) { errno = ErrnoOf(status); }

ChangePlace::~ChangePlace() {
    if (owned_ && dir_ != nullptr) CloseHandle(dir_);
}

bool PlaceForChange(const char* path, ChangePlace* place) {
    Split split;
    if (!SplitPath(path, &split)) return true;  // no drive path: as by path
    const std::size_t count = split.parts.size();
    std::lock_guard<std::mutex> hold(g_mutex);
    Held* from = count > 0 ? DeepestHolding(split, count - 1) : nullptr;
    if (from == nullptr) return true;
    if (!StillThere(*from)) {
        errno = ELOOP;
        return false;
    }
    HANDLE at = from->handle;
    std::wstring atName = from->name;
    for (std::size_t i = from->split.parts.size(); i + 1 < count; ++i) {
        std::wstring name;
        const HANDLE next = OpenFolderBelow(at, atName, split.parts[i], &name);
        if (at != from->handle) CloseHandle(at);
        if (next == nullptr) return false;
        at = next;
        atName = name;
    }
    place->dir_ = at;
    place->owned_ = at != from->handle;
    place->dirName_ = atName;
    place->name_ = split.parts.back();
    return true;
}

HANDLE OpenAt(const ChangePlace& place, ACCESS_MASK access, ULONG disposition, ULONG options,
              ULONG share) {
    LONG status = 0;
    const HANDLE handle =
        OpenRelative(place.dir(), place.name(), access, share, disposition, options, &status);
    if (handle == nullptr) {
        errno = ErrnoOf(status);
        return nullptr;
    }
    // A name made new here is no link's: creating fails on any name there,
    // a link's included.
    DWORD attributes = 0;
    if (disposition != FILE_CREATE &&
        IsLinkHandle(handle, place.dirName(), place.name(), &attributes)) {
        CloseHandle(handle);
        errno = ELOOP;
        return nullptr;
    }
    return handle;
}

Found Look(const ChangePlace& place, DWORD* attributes) {
    LONG status = 0;
    const HANDLE handle =
        OpenRelative(place.dir(), place.name(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, 0, &status);
    if (handle == nullptr) {
        errno = ErrnoOf(status);
        return errno == ENOENT ? Found::Nothing : Found::Failed;
    }
    const bool link = IsLinkHandle(handle, place.dirName(), place.name(), attributes);
    CloseHandle(handle);
    if (link) return Found::Link;
    if (*attributes == INVALID_FILE_ATTRIBUTES) {
        errno = EIO;
        return Found::Failed;
    }
    return (*attributes & FILE_ATTRIBUTE_DIRECTORY) ? Found::Folder : Found::File;
}

bool SetAttributesOf(HANDLE file, DWORD attributes, const FILETIME* lastWrite) {
    if (!Allowed(Change::Attributes)) return false;
    FILE_BASIC_INFORMATION basic = {};  // times of 0 stay as they are
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    if (lastWrite != nullptr) {
        basic.LastWriteTime.LowPart = lastWrite->dwLowDateTime;
        basic.LastWriteTime.HighPart = static_cast<LONG>(lastWrite->dwHighDateTime);
    }
    IO_STATUS_BLOCK io = {};
    const LONG status = NtSetInformationFile(file, &io, &basic, sizeof basic, FileBasicInformation);
    if (NT_SUCCESS(status)) return true;
    SetErrnoFromStatus(status);
    return false;
}

bool RemoveThrough(HANDLE file, Change kind) {
    if (!Allowed(kind)) return false;
    BOOLEAN remove = TRUE;
    IO_STATUS_BLOCK io = {};
    const LONG status = NtSetInformationFile(file, &io, &remove, sizeof remove,
                                             static_cast<FILE_INFORMATION_CLASS>(13));
    if (NT_SUCCESS(status)) return true;
    SetErrnoFromStatus(status);
    return false;
}

bool RenameThrough(HANDLE file, const ChangePlace& to, bool replace) {
    if (!Allowed(Change::Rename)) return false;
    const std::size_t bytes = to.name().size() * sizeof(wchar_t);
    std::vector<char> buffer(sizeof(FILE_RENAME_INFORMATION) + bytes);
    FILE_RENAME_INFORMATION* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = to.dir();
    rename->FileNameLength = static_cast<ULONG>(bytes);
    std::memcpy(rename->FileName, to.name().data(), bytes);
    IO_STATUS_BLOCK io = {};
    const LONG status = NtSetInformationFile(file, &io, rename, static_cast<ULONG>(buffer.size()),
                                             FileRenameInformation);
    if (NT_SUCCESS(status)) return true;
    SetErrnoFromStatus(status);
    return false;
}

void ForgetHeldAt(const char* path) {
    Split split;
    if (!SplitPath(path, &split)) return;
    std::lock_guard<std::mutex> hold(g_mutex);
    for (std::size_t i = 0; i < g_held.size();) {
        const Held& held = g_held[i];
        bool below =
            held.split.drive == split.drive && held.split.parts.size() >= split.parts.size();
        for (std::size_t k = 0; below && k < split.parts.size(); ++k)
            below = SameIgnoringCase(held.split.parts[k], split.parts[k]);
        if (below) {
            CloseHandle(held.handle);
            g_held.erase(g_held.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace win32
}  // namespace platform
