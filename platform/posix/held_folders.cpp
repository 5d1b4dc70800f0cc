// Held folders as descriptors: the first opened by its host path, every
// later one and every place below them with openat from the held descriptor,
// one component at a time, O_NOFOLLOW and O_DIRECTORY, each name matched
// ignoring case as HostPath matches it.
#include "platform/held_folders.h"
#include "platform/held_refusal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/posix/ansi_text.h"
#include "platform/posix/held.h"
#include "platform/posix/prefix.h"
#include "platform/posix/system_calls.h"

namespace platform {
namespace {

struct Held {
    std::string root;                // the drive's host folder
    std::vector<std::string> parts;  // below it, in UTF-8
    int fd;
    std::string windows;  // as the caller named it, for messages
};

std::mutex g_mutex;
std::vector<Held> g_held;  // the first is the installation's folder

bool StartsWith(const Held& held, const posix::HostParts& split, std::size_t count) {
    if (held.root != split.root || held.parts.size() > count) return false;
    for (std::size_t i = 0; i < held.parts.size(); ++i)
        if (!posix::SameNameIgnoringCase(held.parts[i], split.parts[i])) return false;
    return true;
}

// The deepest held folder that holds the first `count` components of
// `split` (or is them), or nullptr. The caller holds g_mutex.
const Held* DeepestHolding(const posix::HostParts& split, std::size_t count) {
    const Held* deepest = nullptr;
    for (const Held& held : g_held)
        if (StartsWith(held, split, count) &&
            (deepest == nullptr || held.parts.size() > deepest->parts.size()))
            deepest = &held;
    return deepest;
}

// The entry of folder `dir` for `name`: as given when it is there, else the
// first one equal to it ignoring case, else `name` itself (with `found`
// false). `st` gets its status, links not followed.
std::string MatchIn(int dir, const std::string& name, struct stat* st, bool* found) {
    *found = ::fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
    if (*found || errno != ENOENT) return name;
    std::string match;
    if (!posix::ForEachName(dir, [&](const char* entry) {
            if (!posix::SameNameIgnoringCase(entry, name)) return true;
            match = entry;
            return false;
        })) {
        errno = ENOENT;
        return name;
    }
    if (!match.empty() && ::fstatat(dir, match.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0) {
        *found = true;
        return match;
    }
    errno = ENOENT;
    return name;
}

// Opens the folders `parts[from..to)` one below the other from `dir`, none
// through a link. The descriptor of the last (a dup of `dir` when there is
// none to walk), or -1 with errno set and `*failed` the component refused.
int Walk(int dir, const std::vector<std::string>& parts, std::size_t from, std::size_t to,
         std::size_t* failed) {
    int at = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    for (std::size_t i = from; at >= 0 && i < to; ++i) {
        struct stat st;
        bool found = false;
        const std::string name = MatchIn(at, parts[i], &st, &found);
        int next = -1;
        if (!found) {
            errno = ENOENT;
        } else if (S_ISLNK(st.st_mode)) {
            errno = ELOOP;
        } else if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
        } else {
            // O_NOFOLLOW as well: a link put there since the look is refused.
            next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0 && errno == ENOTDIR) errno = ELOOP;
        }
        const int saved = errno;
        ::close(at);
        errno = saved;
        at = next;
        if (at < 0) *failed = i;
    }
    return at;
}

// The Windows path of the first `count` components, for messages: the
// caller's drive letter and names, ending in a backslash.
std::string WindowsPrefix(const char* windowsPath, const posix::HostParts& split,
                          std::size_t count) {
    std::string text(windowsPath, 2);
    text += '\\';
    for (std::size_t i = 0; i < count && i < split.parts.size(); ++i) {
        std::optional<std::string> ansi = posix::Utf8ToAnsi(split.parts[i]);
        text += (ansi ? *ansi : split.parts[i]) + "\\";
    }
    return text;
}

}  // namespace

bool HoldFolder(const char* windowsPath, std::string* why) {
    std::string ignored;
    if (why == nullptr) why = &ignored;
    const std::optional<posix::HostParts> split = posix::SplitPath(windowsPath);
    if (!split) {
        *why = std::string(windowsPath != nullptr ? windowsPath : "(none)") +
               " is not a folder of the Wine prefix";
        return false;
    }
    const std::size_t count = split->parts.size();
    std::lock_guard<std::mutex> hold(g_mutex);
    if (g_held.empty()) {
        // The installation's own folder: links above and at it are normal.
        const std::optional<std::string> host = posix::HostPath(windowsPath);
        const int fd =
            host ? ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : (errno = ENOENT, -1);
        if (fd < 0) {
            *why = HoldRefusal(WindowsPrefix(windowsPath, *split, count), errno);
            return false;
        }
        g_held.push_back(
            {split->root, split->parts, fd, WindowsPrefix(windowsPath, *split, count)});
        return true;
    }
    const Held* from = DeepestHolding(*split, count);
    if (from == nullptr) {
        *why = WindowsPrefix(windowsPath, *split, count) + " is not inside the folder held, " +
               g_held[0].windows;
        return false;
    }
    if (from->parts.size() == count) return true;
    std::size_t failed = 0;
    const int fd = Walk(from->fd, split->parts, from->parts.size(), count, &failed);
    if (fd < 0) {
        *why = HoldRefusal(WindowsPrefix(windowsPath, *split, failed + 1), errno);
        return false;
    }
    g_held.push_back({split->root, split->parts, fd, WindowsPrefix(windowsPath, *split, count)});
    return true;
}

void ReleaseHeldFolders() {
    std::lock_guard<std::mutex> hold(g_mutex);
    for (const Held& held : g_held) ::close(held.fd);
    g_held.clear();
}

bool HoldingFolders() {
    std::lock_guard<std::mutex> hold(g_mutex);
    return !g_held.empty();
}

namespace posix {

ChangePlace::~ChangePlace() {
    if (dir_ != AT_FDCWD) ::close(dir_);
}

void ChangePlace::TakeFrom(ChangePlace& other) {
    if (&other == this) return;
    if (dir_ != AT_FDCWD) ::close(dir_);
    dir_ = other.dir_;
    folder_ = std::move(other.folder_);
    name_ = std::move(other.name_);
    other.dir_ = AT_FDCWD;
    other.folder_.clear();
    other.name_.clear();
}

void ChangePlace::SyncFolder() const {
    if (dir_ != AT_FDCWD) {
        sys::fsync(dir_);
        return;
    }
    const int fd = sys::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    sys::fsync(fd);
    ::close(fd);
}

bool PlaceForChange(const char* ansiPath, ChangePlace* place) {
    const std::optional<HostParts> split = SplitPath(ansiPath);
    if (!split) {
        errno = ENOENT;
        return false;
    }
    const std::size_t count = split->parts.size();
    {
        std::lock_guard<std::mutex> hold(g_mutex);
        const Held* from = count > 0 ? DeepestHolding(*split, count - 1) : nullptr;
        if (from != nullptr) {
            std::size_t failed = 0;
            const int dir = Walk(from->fd, split->parts, from->parts.size(), count - 1, &failed);
            if (dir < 0) return false;
            struct stat st;
            bool found = false;
            place->dir_ = dir;
            place->folder_.clear();
            place->name_ = MatchIn(dir, split->parts.back(), &st, &found);
            return true;
        }
    }
    const std::optional<std::string> host = HostFilePath(ansiPath);
    if (!host) {
        errno = ENOENT;
        return false;
    }
    place->dir_ = AT_FDCWD;
    const std::size_t slash = host->rfind('/');
    place->folder_ = slash == std::string::npos ? std::string() : host->substr(0, slash + 1);
    place->name_ = *host;
    return true;
}

int OpenFolderForChange(const char* ansiFolder) {
    const std::optional<HostParts> split = SplitPath(ansiFolder);
    if (!split) {
        errno = ENOENT;
        return -1;
    }
    {
        std::lock_guard<std::mutex> hold(g_mutex);
        if (const Held* from = DeepestHolding(*split, split->parts.size())) {
            std::size_t failed = 0;
            return Walk(from->fd, split->parts, from->parts.size(), split->parts.size(), &failed);
        }
    }
    const std::optional<std::string> host = HostFilePath(ansiFolder);
    if (!host) {
        errno = ENOENT;
        return -1;
    }
    return ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool ForEachName(int dir, const std::function<bool(const char* name)>& each) {
    // A description of its own (a dup would share the position), read
    // straight into a buffer: the folders listed here are small.
    const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return false;
    alignas(dirent64) char buffer[16384];
    bool more = true;
    ssize_t n = 0;
    while (more && (n = ::getdents64(listing, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; more && at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            more = each(entry->d_name);
            at += entry->d_reclen;
        }
    }
    const int saved = errno;
    ::close(listing);
    errno = saved;
    return n >= 0 || !more;
}

void ForgetHeldAt(const char* ansiPath) {
    const std::optional<HostParts> split = SplitPath(ansiPath);
    if (!split) return;
    std::lock_guard<std::mutex> hold(g_mutex);
    for (std::size_t i = 0; i < g_held.size();) {
        Held& held = g_held[i];
        bool below = held.root == split->root && held.parts.size() >= split->parts.size();
        for (std::size_t k = 0; below && k < split->parts.size(); ++k)
            below = SameNameIgnoringCase(held.parts[k], split->parts[k]);
        if (below) {
            ::close(held.fd);
            g_held.erase(g_held.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace posix
}  // namespace platform
