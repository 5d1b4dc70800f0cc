#include "installation/install_folder.h"

#include <cstring>

#include "installation/game_keys.h"
#include "platform/path_text.h"
#include "platform/registry.h"

namespace installation {

bool InstallFolderFromWorldPath(const char* worldPath, char* out) {
    out[0] = '\0';
    std::size_t length = std::strlen(worldPath);
    if (length >= platform::kPathSize) return false;
    // The theatre folder's own name, with or without the backslash after it.
    if (length > 0 && worldPath[length - 1] == '\\') --length;
    std::size_t cut = length;
    while (cut > 0 && worldPath[cut - 1] != '\\') --cut;
    // No theatre name to cut, or no folder left above it. (A game installed
    // at a drive's root, "D:\ncape\", is in "D:\".)
    if (cut == length || cut == 0) return false;
    std::memcpy(out, worldPath, cut);
    out[cut] = '\0';
    return true;
}

bool ReadJF18WorldPath(char* worldPath, WorldPathRead* read) {
    WorldPathRead ignored;
    WorldPathRead& found = read != nullptr ? *read : ignored;
    found = WorldPathRead{};
    const platform::RegistryKey key(kF18Key, platform::RegAccess::Read);
    if (!key) return false;
    found.keyFound = true;
    return platform::RegReadString(key.get(), kWorldPath, worldPath, platform::kPathSize,
                                   &found.failure);
}

bool ReadJF18Installation(char* worldPath, char* install) {
    worldPath[0] = '\0';
    install[0] = '\0';
    return ReadJF18WorldPath(worldPath) && InstallFolderFromWorldPath(worldPath, install);
}

}  // namespace installation
