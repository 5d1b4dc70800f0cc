// HKEY_LOCAL_MACHINE through the A functions. The programs are 32-bit, so on
// 64-bit Windows they see the WOW6432Node view as the games do.
#include <windows.h>

#include "platform/registry.h"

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

bool RegReadString(RegKey* key, const char* name, char* buffer, std::size_t size) {
    if (key == nullptr || buffer == nullptr || size == 0) return false;
    DWORD bytes = static_cast<DWORD>(size);
    const LONG status = RegQueryValueExA(key->handle, name, nullptr, nullptr,
                                         reinterpret_cast<BYTE*>(buffer), &bytes);
    if (status != ERROR_SUCCESS) {
        buffer[0] = '\0';
        return false;
    }
    // A value stored without its NUL gets one here, if there is room for it.
    if (bytes > 0 && buffer[bytes - 1] == '\0') return true;
    if (bytes < size) {
        buffer[bytes] = '\0';
        return true;
    }
    buffer[0] = '\0';
    return false;
}

bool RegWriteString(RegKey* key, const char* name, const char* text) {
    if (key == nullptr) return false;
    const DWORD bytes = static_cast<DWORD>(lstrlenA(text) + 1);
    return RegSetValueExA(key->handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          bytes) == ERROR_SUCCESS;
}

void RegClose(RegKey* key) {
    if (key == nullptr) return;
    RegCloseKey(key->handle);
    delete key;
}

bool RegWritable(std::string*) { return true; }

}  // namespace platform
