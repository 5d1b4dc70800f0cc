// JF18's installation folder, from the WorldPath value that names the theatre
// it flies in ("C:\Games\JF18\ncape\", or "C:\Games\JF18\iraq\" after a swap).
#pragma once

#include <cstddef>

namespace installation {

// Cuts `worldPath` to the installation folder, ending in a backslash, into
// `out` (platform::kPathSize bytes): the theatre folder's name goes, with or
// without its trailing backslash ("C:\Games\JF18\ncape" is "C:\Games\JF18\"
// too). False, with `out` empty, when no folder is left above the theatre's
// ("ncape"), or the value does not fit.
bool InstallFolderFromWorldPath(const char* worldPath, char* out);

// Reads JF18's WorldPath from the registry into `worldPath` (kPathSize bytes)
// and its installation folder into `install`; false when the key or value
// cannot be read or gives no installation folder.
bool ReadJF18Installation(char* worldPath, char* install);

}  // namespace installation
