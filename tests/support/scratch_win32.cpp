// The Windows scratch installation: a fresh folder under the temporary
// directory, and the process's real HKEY_LOCAL_MACHINE. The registry is shared
// by every test of the prefix, so each Scratch puts back what it changed.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tests/support/scratch.h"

namespace testsupport {
namespace {

// One change to undo: a key this Scratch created, or a value it overwrote.
struct Undo {
    std::string key;
    // When true, undoing means deleting the whole key, and the two fields below are not used.
    bool keyCreated;
    std::string name;
    // Empty when there was no such value before; undoing then deletes the value.
    std::optional<std::string> previous;
};

// Keyed by the object's address, because the class declaration shared with the native build has no
// member for the list.
std::map<const Scratch*, std::vector<Undo>>& UndoLists() {
    static std::map<const Scratch*, std::vector<Undo>> lists;
    return lists;
}

// Gives nullopt when either the key or the value is missing.
std::optional<std::string> ReadValue(const std::string& key, const std::string& name) {
    HKEY handle;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD bytes = 0;
    std::optional<std::string> value;
    // The first query asks only for the size, and the second fills a buffer of that size.
    if (RegQueryValueExA(handle, name.c_str(), nullptr, nullptr, nullptr, &bytes) ==
        ERROR_SUCCESS) {
        std::string text(bytes, '\0');
        if (RegQueryValueExA(handle, name.c_str(), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&text[0]), &bytes) == ERROR_SUCCESS) {
            // The stored size usually counts the terminating null, which the caller's string must
            // not hold.
            text.resize(bytes);
            while (!text.empty() && text.back() == '\0') text.pop_back();
            value = text;
        }
    }
    RegCloseKey(handle);
    return value;
}

// RegDeleteTree is not in the XP-level headers; a key with sub-keys is
// emptied first.
void DeleteTree(HKEY parent, const std::string& key) {
    HKEY handle;
    if (RegOpenKeyExA(parent, key.c_str(), 0, KEY_ALL_ACCESS, &handle) == ERROR_SUCCESS) {
        char child[256];
        DWORD length = sizeof child;
        // Always asks for index 0: deleting a sub-key moves the next one into its place, so a
        // rising index would skip some.
        while (RegEnumKeyExA(handle, 0, child, &length, nullptr, nullptr, nullptr, nullptr) ==
               ERROR_SUCCESS) {
            DeleteTree(handle, child);
            // The call replaced length with the name's length; it has to hold the buffer's size
            // again.
            length = sizeof child;
        }
        // The handle is closed before the key itself is deleted by name from its parent.
        RegCloseKey(handle);
    }
    RegDeleteKeyA(parent, key.c_str());
}

}  // namespace

void RemoveFolder(const std::string& folder) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            // A link is left: through it Wine would empty and remove its target.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
            const std::string path = folder + name;
            // DeleteFileA refuses a read-only file, so the attribute goes first.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveFolder(path + "\\");
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &data));
        // The search handle is closed before the folder is removed, as an open one can keep it in
        // use.
        FindClose(find);
    }
    // Only an empty folder can be removed, so one that still holds a link stays.
    RemoveDirectoryA(folder.c_str());
}

Scratch::Scratch(Arch arch) : arch_(arch) {
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof temp, temp);
    // A result as large as the buffer or larger is the size that would have been needed, and temp
    // then holds no path.
    if (length == 0 || length >= sizeof temp) throw std::runtime_error("GetTempPathA");
    // Lives as long as the process, so that two Scratch objects made in the same tick still get
    // different names.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string folder = std::string(temp) + "zrv-test-" +
                                   std::to_string(GetCurrentProcessId()) + "-" +
                                   std::to_string(++counter) + "-" + std::to_string(GetTickCount());
        // CreateDirectoryA fails when the name is taken, so success means the folder is new; a
        // failure moves on to the next counter value.
        if (CreateDirectoryA(folder.c_str(), nullptr)) {
            root_ = folder + "\\";
            localRoot_ = root_;
            UndoLists()[this];
            return;
        }
    }
    throw std::runtime_error("cannot make a scratch folder under " + std::string(temp));
}

Scratch::~Scratch() {
    // The list is taken out of the map and its entry erased, so a later Scratch at the same
    // address starts with an empty one.
    std::vector<Undo> undo = std::move(UndoLists()[this]);
    UndoLists().erase(this);
    // The newest change is undone first. If a value went from A to B to C, the entries hold A and
    // B, and going backwards writes B and then A.
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        if (it->keyCreated) {
            // This takes everything under the key as well, including values set after its
            // creation.
            DeleteTree(HKEY_LOCAL_MACHINE, it->key);
            continue;
        }
        HKEY handle;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, it->key.c_str(), 0, KEY_ALL_ACCESS, &handle) !=
            ERROR_SUCCESS)
            continue;
        // The size counts the terminating null, as it does in SetValue.
        if (it->previous)
            RegSetValueExA(handle, it->name.c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(it->previous->c_str()),
                           static_cast<DWORD>(it->previous->size() + 1));
        else
            RegDeleteValueA(handle, it->name.c_str());
        RegCloseKey(handle);
    }
    RemoveFolder(root_);
}

// Both paths are the same here, since the C library takes Windows paths as they are.
std::string Scratch::Local(const std::string& relative) const { return Win(relative); }

void Scratch::MakeDirs(const std::string& relative) {
    const std::string path = Win(relative);
    // Starts behind the root, which exists already. For a\b the loop stops at the backslash and at
    // the end, and makes a and then a\b.
    for (size_t at = root_.size(); at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '\\') {
            const std::string level = path.substr(0, at);
            // A level that exists is passed over, so a trailing backslash or a second call does no
            // harm.
            if (!level.empty() && GetFileAttributesA(level.c_str()) == INVALID_FILE_ATTRIBUTES &&
                !CreateDirectoryA(level.c_str(), nullptr))
                throw std::runtime_error("cannot make " + level);
        }
    }
}

bool Scratch::Exists(const std::string& relative) const {
    return GetFileAttributesA(Win(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int64_t Scratch::Size(const std::string& relative) const {
    struct _stat64 status;
    return _stat64(Win(relative).c_str(), &status) == 0 ? status.st_size : -1;
}

void Scratch::Resize(const std::string& relative, int64_t size) {
    int fd = -1;
    // Opens without truncating, so the bytes up to the new size stay; _O_CREAT makes a missing
    // file.
    if (_sopen_s(&fd, Win(relative).c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, _SH_DENYNO,
                 _S_IREAD | _S_IWRITE) != 0)
        throw std::runtime_error("resize " + Win(relative));
    const errno_t status = _chsize_s(fd, size);
    // Closed before the status is looked at, so that a failed resize leaves no descriptor open.
    _close(fd);
    if (status != 0) throw std::runtime_error("resize " + Win(relative));
}

void Scratch::SetReadOnly(const std::string& relative, bool readOnly) {
    const std::string path = Win(relative);
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) throw std::runtime_error("no " + path);
    // Only the read-only bit changes; the other attributes are written back as they were read.
    attributes = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                          : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    SetFileAttributesA(path.c_str(), attributes);
}

void Scratch::SetValue(const std::string& key, const std::string& name, const std::string& text) {
    // The old value has to be read before the key is created or the value overwritten.
    const std::optional<std::string> previous = ReadValue(key, name);
    HKEY handle;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &handle, &disposition) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create HKLM\\" + key);
    const LONG status =
        RegSetValueExA(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(handle);
    // Noted before the status is checked: a key created just now is removed even when setting its
    // value failed.
    UndoLists()[this].push_back({key, disposition == REG_CREATED_NEW_KEY, name, previous});
    if (status != ERROR_SUCCESS) throw std::runtime_error("cannot set HKLM\\" + key + " " + name);
}

// Sub-keys go too, and a key that does not exist is no error.
void Scratch::DeleteKey(const std::string& key) { DeleteTree(HKEY_LOCAL_MACHINE, key); }

std::string Scratch::Value(const std::string& key, const std::string& name) const {
    return ReadValue(key, name).value_or("<missing>");
}

}  // namespace testsupport
