// The player's VirtualStore copies of what a program writes into the JF18
// folder and JF18's registry key. The programs run elevated and write past
// them, but JF18, an old program that Windows virtualizes, is shown the copies
// in place of the real files and values: they would hide the change.
#pragma once

#include <string>
#include <vector>

namespace platform::win32 {

struct VirtualStoreQuery {
    // Relative to the JF18 folder. A name ending in a backslash is a folder,
    // found when it holds anything.
    std::vector<std::string> entries;
    // Values of JF18's key; the key's copy is found when it holds one of them.
    std::vector<std::string> values;
};

// The copies found, one line each: a file or folder path, or the key's path
// with the values it holds. Empty when JF18's WorldPath cannot be read.
std::vector<std::wstring> FindVirtualStoreCopies(const VirtualStoreQuery& query);

// When copies exist, names them in a message box with `caption` that says
// what to do; the program goes on after OK.
void WarnAboutVirtualStore(const wchar_t* caption, const VirtualStoreQuery& query);

}  // namespace platform::win32
