/*
 * Builds and trims paths inside fixed buffers. JoinPath adds up the lengths before it copies, so a
 * refusal leaves an empty string.
 */
#include "swapper/Paths.h"

#include <cstring>

#include "swapper/Theatres.h"

namespace swapper {

bool JoinPath(char* out, std::initializer_list<const char*> parts) {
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

bool CutToInstallDirectory(char* path) {
    char* last = std::strrchr(path, '\\');
    if (last == nullptr) return false;
    *last = '\0';
    // "C:\JF18\iraq\" is cut to "C:\JF18\iraq" first, so this search finds the backslash before
    // "iraq" and leaves "C:\JF18\".
    char* before = std::strrchr(path, '\\');
    if (before == nullptr) {
        *last = '\\';
        return false;
    }
    before[1] = '\0';
    return true;
}

}  // namespace swapper
