#include "terminal/host_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/posix/ansi_text.h"
#include "platform/posix/prefix.h"

namespace terminal {
namespace {

// Characters no Windows path holds, and the line's end.
bool EndsAnyPath(char c) { return c == '\0' || std::strchr(":*?\"<>|\r\n", c) != nullptr; }

// Where a path could end inside a sentence: before a blank or a bracket.
bool MayEndPath(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '(' || c == ')';
}

bool StartsPath(std::string_view text, std::size_t i) {
    return i + 2 < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) &&
           text[i + 1] == ':' && text[i + 2] == '\\' &&
           (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
}

// A sentence's full stop is not part of the name (Windows drops trailing
// dots from names anyway).
std::size_t WithoutFullStop(std::string_view text, std::size_t begin, std::size_t end) {
    while (end > begin + 3 && text[end - 1] == '.') --end;
    return end;
}

bool Exists(const HostLookup& lookup, std::string_view path) {
    const std::optional<std::string> host = lookup.hostPath(std::string(path));
    return host && lookup.exists(*host);
}

// The end of the path that starts at `begin`.
std::size_t PathEnd(std::string_view text, std::size_t begin, const HostLookup& lookup) {
    std::size_t limit = begin + 3;
    while (limit < text.size() && !EndsAnyPath(text[limit])) ++limit;
    std::vector<std::size_t> ends;  // shortest first
    for (std::size_t j = begin + 3; j <= limit; ++j)
        if (j == limit || MayEndPath(text[j])) {
            const std::size_t end = WithoutFullStop(text, begin, j);
            if (ends.empty() || ends.back() != end) ends.push_back(end);
        }
    for (auto end = ends.rbegin(); end != ends.rend(); ++end)
        if (Exists(lookup, text.substr(begin, *end - begin))) return *end;
    // A path that is not there (yet): its deepest existing folder, then one
    // more name up to the first place a path may end.
    std::size_t folder = begin + 3;
    for (std::size_t k = begin + 3; k < limit; ++k)
        if (text[k] == '\\' && Exists(lookup, text.substr(begin, k + 1 - begin))) folder = k + 1;
    for (std::size_t end : ends)
        if (end >= folder && end > begin + 3) return end;
    return ends.empty() ? limit : ends.back();
}

}  // namespace

std::optional<std::string> HostPathToShow(const std::string& windowsPath) {
    std::optional<std::string> host = platform::posix::HostPath(windowsPath.c_str());
    const std::string devices = platform::posix::CurrentPrefix() + "/dosdevices/";
    if (!host || host->compare(0, devices.size(), devices) != 0 ||
        host->size() < devices.size() + 2)
        return host;
    const std::string device = host->substr(0, devices.size() + 2);  // ".../dosdevices/c:"
    char target[4096];
    const ssize_t n = ::readlink(device.c_str(), target, sizeof target - 1);
    if (n <= 0) return host;
    std::filesystem::path root(std::string(target, static_cast<std::size_t>(n)));
    if (root.is_relative()) root = std::filesystem::path(devices) / root;
    std::string shown = root.lexically_normal().string();
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    return shown + host->substr(device.size());
}

HostLookup PrefixLookup() {
    return {[](const std::string& windowsPath) { return HostPathToShow(windowsPath); },
            [](const std::string& hostPath) {
                struct stat st;
                return ::stat(hostPath.c_str(), &st) == 0;
            }};
}

std::string WithHostPaths(std::string_view ansiText, const HostLookup& lookup) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < ansiText.size(); ++i) {
        if (!StartsPath(ansiText, i)) continue;
        const std::size_t end = PathEnd(ansiText, i, lookup);
        const std::optional<std::string> host =
            lookup.hostPath(std::string(ansiText.substr(i, end - i)));
        if (!host) continue;
        out += platform::posix::AnsiForTerminal(ansiText.substr(copied, end - copied));
        out += " (" + *host + ")";
        copied = end;
        i = end - 1;
    }
    out += platform::posix::AnsiForTerminal(ansiText.substr(copied));
    return out;
}

}  // namespace terminal
