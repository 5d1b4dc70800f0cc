#include "platform/posix/prefix.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/posix/ansi_text.h"
#include "platform/posix/system_reg.h"
#include "platform/stream.h"

namespace platform::posix {

bool IsDirectory(const std::string& hostPath) {
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

std::string g_prefix;

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The first entry of `dir` equal to `name` ignoring case, or "".
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return {};
    std::string found;
    while (dirent* entry = ::readdir(d)) {
        if (SameNameIgnoringCase(entry->d_name, name)) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// `root` and `parts` joined, each existing component matched ignoring case
// and the rest kept as given.
std::string WalkIgnoringCase(const std::string& root, const std::vector<std::string>& parts) {
    std::string host = root;
    bool parentExists = true;
    for (const std::string& part : parts) {
        std::string next = host + "/" + part;
        if (parentExists && !Exists(next)) {
            std::string match = FindIgnoringCase(host, part);
            if (!match.empty()) {
                next = host + "/" + match;
            } else {
                parentExists = false;
            }
        }
        host = std::move(next);
    }
    return host;
}

// The folder a drive letter stands for: dosdevices/<x>: as Wine keeps it,
// else drive_c for C: in a prefix that has no dosdevices/c: yet (Wine makes
// it on its next start). One that is there but leads nowhere is never
// passed over for drive_c: UsePrefix refuses such a prefix.
// A drive found is kept for the prefix: every path of a run starts there.
std::string g_driveRoots[26];

std::optional<std::string> DriveRoot(char letter) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    if (lower < 'a' || lower > 'z') return std::nullopt;
    std::string& known = g_driveRoots[lower - 'a'];
    if (!known.empty()) return known;
    std::string device = g_prefix + "/dosdevices/" + lower + ":";
    if (IsDirectory(device)) {
        known = device;
    } else if (lower == 'c' && !Exists(device) && IsDirectory(g_prefix + "/drive_c")) {
        known = g_prefix + "/drive_c";
    } else {
        return std::nullopt;
    }
    return known;
}

// Why `dir`/dosdevices/c: is there but is no way to a folder, or "".
std::string BrokenDriveC(const std::string& dir) {
    const std::string device = dir + "/dosdevices/c:";
    struct stat st;
    if (::lstat(device.c_str(), &st) != 0) return {};
    if (::stat(device.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        return "it is not a folder";
    }
    if (errno == ELOOP) return "its link goes round in a loop";
    char target[4096];
    const ssize_t n = ::readlink(device.c_str(), target, sizeof target - 1);
    if (n >= 0) return "its link leads to " + std::string(target, n) + ", which does not exist";
    return std::string("it cannot be followed (") + std::strerror(errno) + ")";
}

// Wine runs only in a prefix of the user's own, root included, and so do we:
// what we wrote would belong to someone else's prefix and user.
std::string NotOwned(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && st.st_uid != ::getuid())
        return "'" + path + "' is not owned by you";
    return {};
}

}  // namespace

std::string ChoosePrefix(const char* fromCommandLine) {
    if (fromCommandLine != nullptr && *fromCommandLine != '\0') return fromCommandLine;
    if (const char* env = std::getenv("WINEPREFIX"); env != nullptr && *env != '\0') return env;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.wine";
}

bool UsePrefix(const std::string& dir, std::string* error) {
    g_prefix.clear();  // a prefix refused is no prefix, whatever came before
    for (std::string& root : g_driveRoots) root.clear();
    if (!IsDirectory(dir)) {
        *error = "no Wine prefix at " + dir + " (the folder does not exist)";
        return false;
    }
    const std::string reg = dir + "/system.reg";
    // Read once, as a regular file only: a FIFO there would block for good.
    std::string text;
    if (!ReadWholeFile(reg, &text)) {
        *error = errno == ENOENT ? dir + " is not a Wine prefix: it has no system.reg"
                                 : "cannot read " + reg + ": " + std::strerror(errno);
        return false;
    }
    if (!IsWineRegistryHeader(text.substr(0, text.find('\n')))) {
        *error = reg + " is not a Wine registry file (its first line is not \"" +
                 std::string(kWineRegistryHeader) + "\")";
        return false;
    }
    if (!IsDirectory(dir + "/dosdevices") && !IsDirectory(dir + "/drive_c")) {
        *error = dir + " is not a Wine prefix: it has neither dosdevices nor drive_c";
        return false;
    }
    for (const std::string& path : {dir, reg}) {
        if (std::string why = NotOwned(path); !why.empty()) {
            *error = why;
            return false;
        }
    }
    if (std::string why = BrokenDriveC(dir); !why.empty()) {
        *error = "drive C: of the Wine prefix " + dir + " is broken: " + dir +
                 "/dosdevices/c: is there, but " + why;
        return false;
    }
    unsigned codePage = AnsiCodePageOf(text);
    if (codePage == 0) codePage = kDefaultCodePage;
    if (!SetAnsiCodePage(codePage)) {
        *error = "the Wine prefix " + dir + " has the ANSI code page " + std::to_string(codePage) +
                 " (value ACP of HKLM\\System\\CurrentControlSet\\Control\\Nls\\CodePage), "
                 "which this system cannot convert";
        return false;
    }
    g_prefix = dir;
    while (g_prefix.size() > 1 && g_prefix.back() == '/') g_prefix.pop_back();
    return true;
}

const std::string& CurrentPrefix() { return g_prefix; }

std::optional<HostParts> SplitPath(const char* ansiPath) {
    if (g_prefix.empty() || ansiPath == nullptr) return std::nullopt;
    // Wine names host files in UTF-8: the ANSI text goes there whole first.
    std::optional<std::string> utf8 = AnsiToUtf8(ansiPath);
    if (!utf8) return std::nullopt;
    const char* windowsPath = utf8->c_str();
    if (!std::isalpha(static_cast<unsigned char>(windowsPath[0])) || windowsPath[1] != ':' ||
        (windowsPath[2] != '\\' && windowsPath[2] != '/'))
        return std::nullopt;
    std::optional<std::string> root = DriveRoot(windowsPath[0]);
    if (!root) return std::nullopt;
    HostParts split{*root, {}, false};
    std::string current;
    for (const char* p = windowsPath + 3;; ++p) {
        if (*p == '\\' || *p == '/' || *p == '\0') {
            if (current == "..") {
                if (!split.parts.empty()) split.parts.pop_back();
            } else if (!current.empty() && current != ".") {
                split.parts.push_back(current);
            }
            current.clear();
            if (*p == '\0') break;
        } else {
            current += *p;
        }
    }
    const size_t length = std::strlen(windowsPath);
    split.folder =
        length > 3 && (windowsPath[length - 1] == '\\' || windowsPath[length - 1] == '/');
    return split;
}

namespace {

// The host folder of the first `count` components, each as given.
std::string AsGiven(const HostParts& split, std::size_t count) {
    std::string folder = split.root;
    for (std::size_t i = 0; i < count && i < split.parts.size(); ++i)
        folder += "/" + split.parts[i];
    return folder;
}

// A name that is one component of a path, as HostPathsIn reads it.
bool IsOneComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/") == std::string::npos;
}

}  // namespace

std::optional<std::string> HostPath(const char* ansiPath) {
    std::optional<HostParts> split = SplitPath(ansiPath);
    if (!split) return std::nullopt;
    // A path whose every component is there as given (nearly every one the
    // steps name) is itself, and one whose folder is (a file about to be
    // made) needs only its last name matched: one lstat or two, where the
    // walk takes one for each component.
    const std::string folder = AsGiven(*split, split->parts.size() - 1);
    std::string host = split->parts.empty() ? split->root : folder + "/" + split->parts.back();
    if (!split->parts.empty() && !Exists(host)) {
        if (!Exists(folder)) {
            host = WalkIgnoringCase(split->root, split->parts);
        } else if (const std::string match = FindIgnoringCase(folder, split->parts.back());
                   !match.empty()) {
            host = folder + "/" + match;
        }
    }
    if (split->folder) host += '/';
    return host;
}

std::vector<std::optional<std::string>> HostPathsIn(const char* ansiFolder,
                                                    const std::vector<std::string>& names,
                                                    std::vector<bool>* mayExist) {
    std::vector<std::optional<std::string>> hosts(names.size());
    mayExist->assign(names.size(), true);
    const auto each = [&](std::size_t i) {
        hosts[i] = HostPath((std::string(ansiFolder) + names[i]).c_str());
    };
    // The folder as HostPath of a name in it composes it: its components as
    // given, there as a folder.
    std::optional<HostParts> split = SplitPath(ansiFolder);
    std::vector<std::string> entries;
    if (split && split->folder) {
        const std::string folder = AsGiven(*split, split->parts.size());
        DIR* d = Exists(folder) ? ::opendir(folder.c_str()) : nullptr;
        const bool listed = d != nullptr;
        if (listed) {
            while (dirent* entry = ::readdir(d)) entries.push_back(entry->d_name);
            ::closedir(d);
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::optional<std::string> name = AnsiToUtf8(names[i].c_str());
            if (!listed || !name || !IsOneComponent(names[i]) || !IsOneComponent(*name)) {
                each(i);
                continue;
            }
            // There as given, else the first entry that matches ignoring case
            // (in the order the folder lists them), else none: as given.
            const std::string* match = nullptr;
            for (const std::string& entry : entries)
                if (entry == *name) match = &entry;
            for (std::size_t k = 0; match == nullptr && k < entries.size(); ++k)
                if (SameNameIgnoringCase(entries[k], *name)) match = &entries[k];
            hosts[i] = folder + "/" + (match != nullptr ? *match : *name);
            (*mayExist)[i] = match != nullptr;
        }
        return hosts;
    }
    for (std::size_t i = 0; i < names.size(); ++i) each(i);
    return hosts;
}

bool PrefixBusy(std::string* why) {
    struct stat st;
    if (g_prefix.empty() || ::stat(g_prefix.c_str(), &st) != 0) return false;
    char server[96];
    std::snprintf(server, sizeof server, "server-%llx-%llx",
                  static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));

    // Upstream keeps /tmp/.wine-<uid>/server-*; Debian's Wine names its own
    // folder in the prefix's "wineserver" file, below $TMPDIR or /tmp.
    std::vector<std::string> candidates;
    candidates.push_back("/tmp/.wine-" + std::to_string(::getuid()) + "/" + server + "/lock");
    if (Stream f{std::fopen((g_prefix + "/wineserver").c_str(), "rb")}) {
        char name[256] = {};
        if (std::fgets(name, sizeof name, f.get()) != nullptr) {
            std::string folder = name;
            while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
                folder.pop_back();
            if (!folder.empty() && folder.find('/') == std::string::npos) {
                const char* tmp = std::getenv("TMPDIR");
                const std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
                candidates.push_back(base + "/" + folder + "/" + server + "/lock");
                if (base != "/tmp") candidates.push_back("/tmp/" + folder + "/" + server + "/lock");
            }
        }
    }

    for (const std::string& lock : candidates) {
        int fd = ::open(lock.c_str(), O_RDWR);
        if (fd < 0) continue;
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0;
        fl.l_len = 1;
        const bool locked = ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
        ::close(fd);
        if (locked) {
            if (why != nullptr)
                *why = "a wineserver is running for the Wine prefix " + g_prefix +
                       " and would overwrite the registry when it exits; close the Wine "
                       "programs (or run \"wineserver -k\") and try again";
            return true;
        }
    }
    return false;
}

}  // namespace platform::posix
