/*
 * Looks in the current user's VirtualStore for copies of the files and registry values a query
 * names, and lists those it finds in a warning box. WarnAboutVirtualStore gets its list from
 * FindVirtualStoreCopies, which first turns the query's folder into its mirror path and probes the
 * entries there, then probes the key's possible copies for the named values. Files and registry
 * are only read. A path or key that cannot be opened counts as not found, so an empty list does
 * not prove that no copy exists.
 */
#include "platform/win32/virtual_store.h"

#include <windows.h>

#include <cstring>

#include "platform/win32/ansi_text.h"

namespace platform::win32 {
namespace {

// Where Windows keeps a virtualized HKLM\Software\... key for the user: under
// WOW6432Node for a 32-bit program on 64-bit Windows, else without it.
constexpr const char* kVirtualKeyFolders[] = {
    "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\",
    "Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\",
};

// A message box stays readable with this many lines; the rest are counted.
constexpr std::size_t kMaxListed = 12;

std::wstring Widen(const std::string& text) {
    // The names are our own, plain ASCII.
    return std::wstring(text.begin(), text.end());
}

// %LOCALAPPDATA%\VirtualStore\ followed by the folder without its drive:
// where Windows puts a virtualized program's writes into that folder.
bool MirrorOf(const std::wstring& folder, std::wstring* mirror) {
    // Only a drive-letter path has a mirror here, so a network path gives false. "C:\Games\X\"
    // loses its first three characters and adds "Games\X\"; the final backslash stays, since
    // callers append entry names directly.
    if (folder.size() < 3 || folder[1] != L':' || folder[2] != L'\\') return false;
    wchar_t local[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    // Zero means unset or empty; a value too long for the buffer returns the size needed, and the
    // buffer is then not usable.
    if (length == 0 || length >= MAX_PATH) return false;
    *mirror = std::wstring(local) + L"\\VirtualStore\\" + folder.substr(3);
    return true;
}

bool HoldsAnything(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool any = false;
    do {
        const std::wstring name = found.cFileName;
        // A listing normally includes "." and "..", so an empty folder still yields names; the
        // first other name ends the search.
        any = name != L"." && name != L"..";
    } while (!any && FindNextFileW(search, &found));
    FindClose(search);
    return any;
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void FindFiles(const std::wstring& mirror, const std::vector<std::string>& entries,
               std::vector<std::wstring>* found) {
    for (const std::string& entry : entries) {
        const std::wstring path = mirror + Widen(entry);
        // The backslash also matters to HoldsAnything, which appends "*" straight to the path.
        const bool folder = !entry.empty() && entry.back() == '\\';
        if (folder ? HoldsAnything(path) : IsFile(path)) found->push_back(path);
    }
}

// A key of HKEY_CURRENT_USER opened to query its values, closed when it goes.
class UserKey {
public:
    explicit UserKey(const std::wstring& subKey) {
        // The destructor and the bool test both rely on null meaning not opened, so a failed open
        // resets the handle.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_QUERY_VALUE, &key_) !=
            ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~UserKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    UserKey(const UserKey&) = delete;
    UserKey& operator=(const UserKey&) = delete;

    HKEY get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
};

void FindValues(const std::string& keyName, const std::vector<std::string>& values,
                std::vector<std::wstring>* found) {
    for (const char* folder : kVirtualKeyFolders) {
        const std::wstring subKey = Widen(std::string(folder) + keyName);
        const UserKey key(subKey);
        if (!key) continue;
        std::wstring held;
        for (const std::string& value : values) {
            // With no type, data or size asked for, success means just that the value exists.
            if (RegQueryValueExW(key.get(), Widen(value).c_str(), nullptr, nullptr, nullptr,
                                 nullptr) != ERROR_SUCCESS)
                continue;
            held += (held.empty() ? L"" : L", ") + Widen(value);
        }
        if (!held.empty())
            found->push_back(L"HKEY_CURRENT_USER\\" + subKey + L" (values " + held + L")");
    }
}

}  // namespace

std::vector<std::wstring> FindVirtualStoreCopies(const VirtualStoreQuery& query) {
    std::vector<std::wstring> found;
    std::wstring folder;
    if (query.folder.empty() || !platform::win32::Widen(query.folder.c_str(), &folder))
        return found;
    // Left in, it would sit in the middle of the mirror path and cut off every entry name at
    // c_str().
    folder.resize(folder.size() - 1);  // its NUL
    std::wstring mirror;
    if (MirrorOf(folder, &mirror)) FindFiles(mirror, query.entries, &found);
    // The key's copy is kept under its name without the leading "Software\".
    constexpr const char* kSoftware = "Software\\";
    // The match is case-sensitive. "Software\Vendor\Game" is searched as "Vendor\Game"; a key with
    // another start skips the registry search.
    if (query.key.compare(0, std::strlen(kSoftware), kSoftware) == 0)
        FindValues(query.key.substr(std::strlen(kSoftware)), query.values, &found);
    return found;
}

void WarnAboutVirtualStore(const wchar_t* caption, const VirtualStoreQuery& query) {
    const std::vector<std::wstring> copies = FindVirtualStoreCopies(query);
    if (copies.empty()) return;
    std::wstring text =
        L"Windows keeps copies of what this program writes for your account, in its "
        L"VirtualStore:\n\n";
    // With 15 copies, 12 are listed and the line below reports 3 more; with exactly 12 that line
    // is absent.
    for (std::size_t i = 0; i < copies.size() && i < kMaxListed; ++i) text += copies[i] + L"\n";
    if (copies.size() > kMaxListed)
        text += L"... and " + std::to_wstring(copies.size() - kMaxListed) +
                L" more in the same folders\n";
    text += L"\n" + query.game +
            L" is shown these copies in place of what this program writes, so it would not "
            L"see the change. When this program has finished, close " +
            query.game +
            L" and delete the files and folders named here, and in the registry key only the "
            L"values named. README.htm (\"VirtualStore\") says how.";
    MessageBoxW(nullptr, text.c_str(), caption, MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

}  // namespace platform::win32
