#include "platform/win32/whole_file.h"

#include <windows.h>
#include <winternl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/file_contents.h"
#include "platform/win32/error_text.h"
#include "platform/win32/held.h"
#include "platform/temporary_name.h"
#include "platform/whole_file.h"

namespace platform::win32 {

// Seeds for temporary names: unlike between processes and between calls.
uint64_t NextTemporarySeed() {
    static uint64_t counter = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // The counter keeps two calls apart even when they read the same clock tick.
    return ((static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
            static_cast<uint64_t>(now.QuadPart) * 1000000007ull) +
           counter++;
}

bool NewTemporaryBeside(const char* destination, std::string* temporary) {
    temporary->clear();
    const char* slash = std::strrchr(destination, '\\');
    if (slash == nullptr) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    const std::string folder(destination, slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + TemporaryName(NextTemporarySeed());
        const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            *temporary = name;
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

void Discard(const std::string& path) {
    // Saved first because the calls below may overwrite it. The attributes are reset because
    // DeleteFile refuses a read-only file.
    const DWORD error = GetLastError();
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
    SetLastError(error);
}

bool FlushFile(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    // FlushFileBuffers needs a handle with write access, which a read-only file would not grant;
    // hence the attribute is cleared above.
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

bool PutInPlace(const char* temporary, const char* destination, bool replace, bool flush) {
    // Every failure sets errno itself: a refusal made here calls nothing that
    // would, and errno would still hold an earlier call's reason.
    if (flush && !FlushFile(temporary)) {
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
    const DWORD flags =
        (flush ? MOVEFILE_WRITE_THROUGH : 0) | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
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
    const FILETIME lastWrite = FileTimeOf(static_cast<uint64_t>(source.LastWriteTime.QuadPart));
    return SetAttributesOf(out, source.FileAttributes & kCopyKeptAttributes, &lastWrite);
}

FILETIME FileTimeOf(uint64_t lastWrite) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(lastWrite);
    time.dwHighDateTime = static_cast<DWORD>(lastWrite >> 32);
    return time;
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

namespace platform {

using win32::ChangePlace;

struct WholeFile::State {
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // The temporary file goes unless it was committed or kept; the reason
    // of a failure before stays.
    ~State() {
        const int saved = errno;
        const DWORD error = GetLastError();
        if (held) {
            if (file != nullptr) {
                if (!done) win32::DiscardThrough(file);
                CloseHandle(file);
            }
        } else {
            if (file != INVALID_HANDLE_VALUE && file != nullptr) CloseHandle(file);
            if (!done && !temporary.empty()) win32::Discard(temporary);
        }
        SetLastError(error);
        errno = saved;
    }
    // By path, the temporary file opened to be written (after Begin or a copy).
    bool OpenByPath() {
        if (file != INVALID_HANDLE_VALUE) return true;
        file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            SetFilePointer(file, 0, nullptr, FILE_END);
            return true;
        }
        win32::SetErrnoFromLastError();
        return false;
    }
    void CloseByPath() {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }

    ChangePlace place;           // the destination
    ChangePlace temporaryPlace;  // below a held folder: the temporary file's
    bool held = false;
    // Held: the temporary file's handle (nullptr once it is gone); by path:
    // the handle it is written through, if open.
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string destination;
    std::string temporary;  // its Windows path
    bool done = false;
};

WholeFile::WholeFile() = default;
WholeFile::~WholeFile() = default;
WholeFile::WholeFile(WholeFile&& other) noexcept = default;
WholeFile& WholeFile::operator=(WholeFile&& other) noexcept = default;

bool WholeFile::Begin(const char* destination) {
    state_.reset();
    auto state = std::make_unique<State>();
    if (!win32::PlaceForChange(destination, &state->place)) return false;
    state->destination = destination;
    const char* slash = std::strrchr(destination, '\\');
    const std::string folder =
        slash == nullptr ? std::string() : std::string(destination, slash + 1);
    if (state->place.held()) {
        state->held = true;
        state->file = win32::NewTemporaryAt(state->place, &state->temporaryPlace);
        if (state->file == nullptr) return false;
        const std::wstring& name = state->temporaryPlace.name();
        state->temporary = folder + std::string(name.begin(), name.end());
    } else if (!win32::NewTemporaryBeside(destination, &state->temporary)) {
        win32::SetErrnoFromLastError();
        return false;
    }
    state_ = std::move(state);
    return true;
}

bool WholeFile::Write(const void* data, std::size_t size) {
    State* s = state_.get();
    if (s == nullptr || s->done || (s->held && s->file == nullptr)) {
        errno = EBADF;
        return false;
    }
    if (s->held ? !win32::Allowed(Change::Write) : !s->OpenByPath()) return false;
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(s->file, at, chunk, &written, nullptr) || written == 0) {
            if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_HANDLE_DISK_FULL);
            win32::SetErrnoFromLastError();
            return false;
        }
        at += written;
        size -= written;
    }
    return true;
}

bool WholeFile::CopyFrom(const char* source) {
    State* s = state_.get();
    if (s == nullptr || s->done || (s->held && s->file == nullptr)) {
        errno = EBADF;
        return false;
    }
    const DWORD attributes = GetFileAttributesA(source);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        win32::SetErrnoFromLastError();
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        errno = EISDIR;
        return false;
    }
    if (!s->held) {
        // Our own empty file makes way for the copy, which CopyFile makes
        // new with the source's attributes and time of last writing (over
        // an existing file it would keep that file's). A name taken in
        // between fails the copy: it never replaces what is not ours.
        s->CloseByPath();
        if (DeleteFileA(s->temporary.c_str()) && CopyFileA(source, s->temporary.c_str(), TRUE))
            return true;
        const DWORD error = GetLastError();
        win32::SetErrnoFromLastError();
        // A copy cut short leaves part of itself, ours to remove; a name
        // another took is not.
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) s->temporary.clear();
        return false;
    }
    // CopyFileA takes paths only: below a held folder the bytes are copied
    // through the handles, and what CopyFile keeps given after.
    const HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        win32::SetErrnoFromLastError();
        return false;
    }
    const bool ok = win32::CopyThrough(in, s->file);
    const int saved = errno;
    CloseHandle(in);
    errno = saved;
    return ok;
}

bool WholeFile::CopyFrom(const FileContents& source) {
    if (!Write(source.bytes.data(), source.bytes.size())) return false;
    State* s = state_.get();
    // What CopyFile keeps, as CopyThrough gives it.
    const FILETIME lastWrite = win32::FileTimeOf(source.lastWrite);
    const DWORD attributes = source.attributes & win32::kCopyKeptAttributes;
    if (s->held) return win32::SetAttributesOf(s->file, attributes, &lastWrite);
    // By path: the time through the handle written with, the attributes
    // once it is closed (a read-only file still takes its new name).
    if (!SetFileTime(s->file, nullptr, nullptr, &lastWrite)) {
        win32::SetErrnoFromLastError();
        return false;
    }
    s->CloseByPath();
    if (!SetFileAttributesA(s->temporary.c_str(),
                            attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes)) {
        win32::SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool WholeFile::Commit(Replace replace, Durability durability, FolderSync) {
    State* s = state_.get();
    if (s == nullptr || s->done || (s->held && s->file == nullptr)) {
        errno = EBADF;
        return false;
    }
    const bool replacing = replace == Replace::Yes;
    const bool flush = durability == Durability::Flushed;
    // Each call removes the temporary file when it fails; every move is
    // written through when flushed, so nothing is left for SyncFolder.
    bool ok;
    if (s->held) {
        ok = win32::PutInPlaceAt(s->file, s->place, replacing, flush);
        s->file = nullptr;
    } else {
        s->CloseByPath();
        ok = win32::PutInPlace(s->temporary.c_str(), s->destination.c_str(), replacing, flush);
    }
    s->done = true;
    return ok;
}

void WholeFile::Keep() {
    if (state_) state_->done = true;
}

const std::string& WholeFile::TemporaryPath() const {
    static const std::string kNone;
    return state_ ? state_->temporary : kNone;
}

bool WholeFile::begun() const {
    return state_ != nullptr && !state_->done && (!state_->held || state_->file != nullptr);
}

}  // namespace platform
