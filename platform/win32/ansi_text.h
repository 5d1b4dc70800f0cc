// ANSI text and UTF-16 in the Windows build: the conversions the A functions
// make, but strict, so that a character the code page lacks is an error
// rather than a '?' or a best fit.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

// ANSI text as UTF-16 (with its NUL); false for bytes the code page does not define.
inline bool Widen(const char* text, std::wstring* wide) {
    const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (n <= 0) return false;
    wide->assign(static_cast<std::size_t>(n), L'\0');
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, &(*wide)[0], n) == n;
}

// `count` UTF-16 units in the ANSI code page; false when a character has no
// form there and a default character (or a best fit) would take its place.
inline bool Narrow(const wchar_t* units, int count, std::string* ansi) {
    ansi->clear();
    if (count == 0) return true;
    const UINT codePage = GetACP();
    // UTF-8 takes neither flag nor default character; it fails on a lone surrogate.
    const bool utf8 = codePage == CP_UTF8;
    constexpr DWORD kErrInvalidChars = 0x80;  // WC_ERR_INVALID_CHARS, from Vista's headers on
    const DWORD flags = utf8 ? kErrInvalidChars : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(codePage, flags, units, count, nullptr, 0, nullptr,
                                      utf8 ? nullptr : &usedDefault);
    if (n <= 0 || usedDefault) return false;
    ansi->assign(static_cast<std::size_t>(n), '\0');
    return WideCharToMultiByte(codePage, flags, units, count, &(*ansi)[0], n, nullptr,
                               utf8 ? nullptr : &usedDefault) == n &&
           !usedDefault;
}

}  // namespace platform::win32
