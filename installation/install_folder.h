// JF18's installation folder, from the WorldPath value that names the theatre
// it flies in ("C:\Games\JF18\ncape\", or "C:\Games\JF18\iraq\" after a swap).
#pragma once

#include <cstddef>

#include "platform/registry.h"

namespace installation {

// Cuts `worldPath` to the installation folder, ending in a backslash, into
// `out` (platform::kPathSize bytes): the theatre folder's name goes, with or
// without its trailing backslash ("C:\Games\JF18\ncape" is "C:\Games\JF18\"
// too). False, with `out` empty, when no folder is left above the theatre's
// ("ncape"), or the value does not fit.
bool InstallFolderFromWorldPath(const char* worldPath, char* out);

// Why a read of JF18's WorldPath gave no path.
struct WorldPathRead {
    bool keyFound = false;  // JF18's key could be opened
    platform::RegReadFailure failure = platform::RegReadFailure::Missing;
};

// Reads JF18's WorldPath from its key into `worldPath` (kPathSize bytes): the
// one read of it that the programs and the tools make. False when the key
// cannot be opened or the value cannot be read whole and without loss;
// `read`, when given, then says which.
bool ReadJF18WorldPath(char* worldPath, WorldPathRead* read = nullptr);

// Reads JF18's WorldPath from the registry into `worldPath` (kPathSize bytes)
// and its installation folder into `install`; false when the key or value
// cannot be read or gives no installation folder.
bool ReadJF18Installation(char* worldPath, char* install);

}  // namespace installation
