// Paths are composed by plain concatenation into 200-byte buffers. A path that
// does not fit is never cut: the buffer is left empty, which no file open
// accepts, so the step reports it as a file it cannot open or create.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>

constexpr std::size_t kPathSize = 200;

using PathBuffer = char[kPathSize];

// Concatenates `parts` into `out` (kPathSize bytes). False, with `out` empty,
// when the result would need more than kPathSize - 1 characters.
inline bool JoinPath(char* out, std::initializer_list<const char*> parts) {
    std::size_t length = 0;
    for (const char* part : parts) length += std::strlen(part);
    if (length >= kPathSize) {
        out[0] = '\0';
        return false;
    }
    std::size_t at = 0;
    for (const char* part : parts) {
        std::size_t n = std::strlen(part);
        std::memmove(out + at, part, n);
        at += n;
    }
    out[at] = '\0';
    return true;
}
