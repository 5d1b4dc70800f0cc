// Windows paths as the tools compose them: plain concatenation into 200-byte
// buffers. Shared by the converter and the swapper.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace platform {

constexpr std::size_t kPathSize = 200;

// Concatenates `parts` into `out` (kPathSize bytes). A path that does not fit
// is never cut: false, with `out` empty, which no file open accepts.
inline bool JoinPath(char* out, std::initializer_list<const char*> parts) {
    std::size_t length = 0;
    for (const char* part : parts) length += std::strlen(part);
    if (length >= kPathSize) {
        out[0] = '\0';
        return false;
    }
    std::size_t at = 0;
    for (const char* part : parts) {
        const std::size_t n = std::strlen(part);
        std::memmove(out + at, part, n);
        at += n;
    }
    out[at] = '\0';
    return true;
}

}  // namespace platform
