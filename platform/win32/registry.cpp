// HKEY_LOCAL_MACHINE: keys through the A functions, values through the W
// functions with the ANSI conversion done here. The programs are 32-bit, so
// on 64-bit Windows they see the WOW6432Node view, as every 32-bit program does.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/win32/ansi_text.h"

namespace platform {

struct RegKey {
    HKEY handle;
};

RegKey* RegOpen(const char* subKey, RegAccess access) {
    const REGSAM sam = access == RegAccess::ReadWrite ? KEY_ALL_ACCESS : KEY_READ;
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, sam, &handle) != ERROR_SUCCESS) return nullptr;
    return new RegKey{handle};
}

namespace {

using win32::Narrow;
using win32::Widen;

bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace

// The W function and a strict conversion instead of RegQueryValueExA, which
// puts '?' for every character the code page lacks.
bool RegReadString(RegKey* key, const char* name, char* buffer, std::size_t size,
                   RegReadFailure* failure) {
    RegReadFailure ignored;
    RegReadFailure& why = failure != nullptr ? *failure : ignored;
    why = RegReadFailure::Missing;
    if (key == nullptr || buffer == nullptr || size == 0) return false;
    buffer[0] = '\0';
    std::wstring wideName;
    if (!Widen(name, &wideName)) return false;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key->handle, wideName.c_str(), nullptr, &type, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return false;
    std::vector<BYTE> raw(bytes + sizeof(wchar_t));
    if (RegQueryValueExW(key->handle, wideName.c_str(), nullptr, &type, raw.data(), &bytes) !=
        ERROR_SUCCESS)
        return false;
    std::string data;
    if (IsStringType(type)) {
        if (!Narrow(reinterpret_cast<const wchar_t*>(raw.data()),
                    static_cast<int>(bytes / sizeof(wchar_t)), &data)) {
            why = RegReadFailure::NotAnsi;
            return false;
        }
    } else {
        data.assign(raw.begin(), raw.begin() + bytes);
    }
    // A value stored without its NUL gets one here, if there is room for it.
    const bool terminated = !data.empty() && data.back() == '\0';
    if ((terminated ? data.size() : data.size() + 1) > size) {
        why = RegReadFailure::TooLong;
        return false;
    }
    std::memcpy(buffer, data.data(), data.size());
    if (!terminated) buffer[data.size()] = '\0';
    why = RegReadFailure::None;
    return true;
}

bool RegWriteString(RegKey* key, const char* name, const char* text) {
    std::wstring wideName;
    std::wstring wideText;
    if (key == nullptr || !Widen(name, &wideName) || !Widen(text, &wideText)) return false;
    const DWORD bytes = static_cast<DWORD>(wideText.size() * sizeof(wchar_t));  // with its NUL
    return RegSetValueExW(key->handle, wideName.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(wideText.c_str()), bytes) == ERROR_SUCCESS;
}

bool RegRemoveValue(RegKey* key, const char* name) {
    std::wstring wideName;
    if (key == nullptr || !Widen(name, &wideName)) return false;
    const LONG result = RegDeleteValueW(key->handle, wideName.c_str());
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

void RegClose(RegKey* key) {
    if (key == nullptr) return;
    RegCloseKey(key->handle);
    delete key;
}

bool RegWritable(std::string*) { return true; }

unsigned AnsiCodePage() { return GetACP(); }

}  // namespace platform
