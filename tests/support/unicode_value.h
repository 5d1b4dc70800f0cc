// A registry value holding text outside the ANSI code page, stored as the
// registry stores every string: Wine's escapes of UTF-16 code units in
// system.reg natively, RegSetValueExW in the Windows build. Header only.
#pragma once

#include <string>

#include "tests/support/scratch.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fstream>
#include <sstream>
#endif

namespace testsupport {

// `units` as UTF-16 code units; `escaped` the same text as system.reg holds it
// between its quotes ("C:\\\\\\x418\\x433\\x440\\x44b\\\\JF18\\\\").
inline void SetUnicodeValue(Scratch& s, const std::string& key, const std::string& name,
                            const std::wstring& units, const std::string& escaped) {
#if defined(_WIN32)
    (void)escaped;
    s.SetValue(key, name, "");
    HKEY handle;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS)
        return;
    RegSetValueExW(handle, std::wstring(name.begin(), name.end()).c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(units.c_str()),
                   static_cast<DWORD>((units.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
#else
    (void)units;
    const std::string marker = "@unicode@";
    s.SetValue(key, name, marker);
    std::stringstream text;
    text << std::ifstream(s.SystemReg(), std::ios::binary).rdbuf();
    std::string reg = text.str();
    reg.replace(reg.find(marker), marker.size(), escaped);
    std::ofstream(s.SystemReg(), std::ios::binary | std::ios::trunc) << reg;
#endif
}

}  // namespace testsupport
