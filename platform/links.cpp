// The check of a path's components below a base folder, through the seam's
// own IsLink and GetAttributes, alike in both builds.
#include <cstring>
#include <string>

#include "platform/files.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool ReachedWithoutLinks(const char* base, const char* path) {
    if (base == nullptr || path == nullptr) return false;
    std::size_t length = std::strlen(base);
    while (length > 0 && IsSeparator(base[length - 1])) --length;
    if (length == 0 || std::strlen(path) < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const bool same =
            Lower(base[i]) == Lower(path[i]) || (IsSeparator(base[i]) && IsSeparator(path[i]));
        if (!same) return false;
    }
    if (path[length] != '\0' && !IsSeparator(path[length])) return false;

    std::string reached(path, length);
    for (const char* at = path + length; *at != '\0';) {
        if (IsSeparator(*at)) {
            ++at;
            continue;
        }
        const char* end = at;
        while (*end != '\0' && !IsSeparator(*end)) ++end;
        const std::string part(at, end);
        // Either would leave the folder below `base` that the caller checks.
        if (part == "." || part == "..") return false;
        reached += '\\';
        reached += part;
        if (IsLink(reached.c_str())) return false;
        if (GetAttributes(reached.c_str()) == kInvalidAttributes) return true;
        at = end;
    }
    return true;
}

}  // namespace platform
