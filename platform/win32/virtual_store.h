// The player's VirtualStore copies of what a program writes into a game's
// folder and its registry key. The programs run elevated and write past them,
// but the game, an old program that Windows virtualizes, is shown the copies
// in place of the real files and values: they would hide the change.
#pragma once

#include <string>
#include <vector>

namespace platform::win32 {

struct VirtualStoreQuery {
    // Relative to the game's folder. A name ending in a backslash is a folder,
    // found when it holds anything.
    std::vector<std::string> entries;
    // Values of the game's key; the key's copy is found when it holds one of them.
    std::vector<std::string> values;
    // The game's folder ("C:\Program Files\Vendor\", ANSI, ending in a
    // backslash) and its key under HKEY_LOCAL_MACHINE ("Software\..."), given
    // by the caller.
    std::string folder;
    std::string key;
    std::wstring game;  // its name, as the warning gives it ("Product")
};

// The copies found, one line each: a file or folder path, or the key's path
// with the values it holds. Empty when the query names no folder.
std::vector<std::wstring> FindVirtualStoreCopies(const VirtualStoreQuery& query);

// When copies exist, names them in a message box with `caption` that says
// what to do; the program goes on after OK.
void WarnAboutVirtualStore(const wchar_t* caption, const VirtualStoreQuery& query);

}  // namespace platform::win32
