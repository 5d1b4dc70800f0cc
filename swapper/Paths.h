// Path composition for the swapper. A path that does not fit its 200-byte
// buffer is never cut short or written past: the compose fails instead.
#pragma once

#include <cstddef>
#include <initializer_list>

namespace swapper {

// Concatenates `parts` into `out` (kPathSize bytes). False, with `out` empty,
// when the result would need more than kPathSize - 1 characters.
bool JoinPath(char* out, std::initializer_list<const char*> parts);

// Ends `path` at its last backslash, then just after the backslash before it:
// "C:\Games\F18\ncape\" -> "C:\Games\F18\". False, with `path` unchanged, when
// it holds fewer than two backslashes.
bool CutToInstallDirectory(char* path);

}  // namespace swapper
