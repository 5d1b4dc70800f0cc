// The file seam in a Wine prefix: Windows paths mapped to the host, and the
// Windows rules kept where POSIX differs (read-only files refuse writes and
// deletion even for root, directories are not files, "." and ".." are listed).
// Whatever writes looks at a destination with lstat, never stat: a symbolic
// link there leads to a file that is not ours.
#include "platform/files.h"
#include "platform/file_contents.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/ansi_text.h"
#include "platform/posix/held.h"
#include "platform/posix/prefix.h"
#include "platform/posix/whole_file.h"
#include "platform/posix/system_calls.h"
#include "platform/whole_file.h"

namespace platform {
namespace {

bool IsReadOnly(const struct stat& st) { return (st.st_mode & 0222) == 0; }

std::optional<std::string> Host(const char* path) { return posix::HostFilePath(path); }

// Windows wildcards, ignoring case: '*' any run, '?' one character, and a
// trailing ".*" also matching names without a dot ("*.*" matches everything).
bool Matches(const char* pattern, const char* name) {
    if (*pattern == '\0') return *name == '\0';
    if (pattern[0] == '.' && pattern[1] == '*' && pattern[2] == '\0' && *name == '\0') return true;
    if (*pattern == '*') {
        for (const char* n = name;; ++n) {
            if (Matches(pattern + 1, n)) return true;
            if (*n == '\0') return false;
        }
    }
    if (*name == '\0') return false;
    if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) !=
                               std::tolower(static_cast<unsigned char>(*name)))
        return false;
    return Matches(pattern + 1, name + 1);
}

}  // namespace

struct FindHandle {
    std::vector<std::string> names;
    size_t next = 0;
};

bool MakeDirectory(const char* path) {
    posix::ChangePlace at;
    return posix::PlaceForChange(path, &at) && posix::sys::mkdirat(at.dir(), at.name(), 0777) == 0;
}

// Whether the file at `path` (status `st`) holds the same bytes as the open
// file `in` (status `inSt`), which is read from its start.
static bool SameContents(int in, const struct stat& inSt, const posix::ChangePlace& at,
                         const struct stat& st) {
    if (inSt.st_size != st.st_size) return false;
    const int other = ::openat(at.dir(), at.name(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (other < 0) return false;
    std::vector<char> a(1 << 16), b(1 << 16);
    bool same = true;
    for (off_t at = 0; same && at < inSt.st_size;) {
        const ssize_t n = ::pread(in, a.data(), a.size(), at);
        same = n > 0 && ::pread(other, b.data(), static_cast<size_t>(n), at) == n &&
               std::memcmp(a.data(), b.data(), static_cast<size_t>(n)) == 0;
        at += n > 0 ? n : 0;
    }
    ::close(other);
    return same;
}

namespace {

// What a copy finds in its destination's place before it copies.
enum class Before { Copy, AlreadyThere, Refused };

// The destination `to` of a copy of the file `src` (its status), the bytes
// of which `same` compares with an existing file there: refused with errno
// set (a name there with failIfExists, a folder, a read-only file, the
// source itself), already what the copy would make, or to be copied.
template <typename Same>
Before LookBeforeCopy(const posix::ChangePlace& to, const struct stat& src, bool failIfExists,
                      Same same) {
    struct stat dst;
    const bool replacing = ::fstatat(to.dir(), to.name(), &dst, AT_SYMLINK_NOFOLLOW) == 0;
    // A link in the destination's place is replaced by the rename as a name;
    // what it leads to is neither compared, nor its mode copied, nor written.
    const bool link = replacing && S_ISLNK(dst.st_mode);
    if (!replacing) return Before::Copy;
    errno = failIfExists ? EEXIST : EACCES;
    if (failIfExists || (!link && (!S_ISREG(dst.st_mode) || IsReadOnly(dst))))
        return Before::Refused;
    errno = EINVAL;
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return Before::Refused;
    // A destination that already is what the copy would make is left as it
    // is: putting a new file in its place would only free its blocks (which
    // some file systems discard there and then) and allocate them again.
    if (!link && !IsReadOnly(src) && same(dst)) return Before::AlreadyThere;
    return Before::Copy;
}

}  // namespace

bool CopyFileUnflushed(const char* source, const char* destination, bool failIfExists) {
    std::optional<std::string> from = Host(source);
    if (!from) {
        errno = ENOENT;
        return false;
    }
    posix::ChangePlace to;
    if (!posix::PlaceForChange(destination, &to)) return false;
    struct stat src;
    if (::stat(from->c_str(), &src) != 0) return false;
    if (!S_ISREG(src.st_mode)) {
        errno = EISDIR;
        return false;
    }
    const Before before = LookBeforeCopy(to, src, failIfExists, [&](const struct stat& dst) {
        const int in = posix::sys::open(from->c_str(), O_RDONLY | O_CLOEXEC);
        const bool same = in >= 0 && SameContents(in, src, to, dst);
        if (in >= 0) ::close(in);
        return same;
    });
    if (before != Before::Copy) return before == Before::AlreadyThere;
    // Every copy goes to a new file beside the destination and takes its name
    // only when whole: a replaced file stays whole until then, and a run that
    // is killed leaves a temporary file for the next run to remove, never a
    // partial file that "never overwrite" would keep for good.
    WholeFile copy;
    return posix::BeginAt(&copy, destination, to) && copy.CopyFrom(source) &&
           copy.Commit(failIfExists ? Replace::No : Replace::Yes, Durability::Unflushed);
}

bool ReadFileContents(const char* path, FileContents* out, std::size_t most) {
    struct stat st;
    const int in = posix::OpenCopySource(path, &st);
    if (in < 0) return false;
    bool ok = true;
    if (static_cast<uint64_t>(st.st_size) > most) {
        errno = EFBIG;
        ok = false;
    }
    if (ok) {
        out->bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (ok && done < out->bytes.size()) {
            const ssize_t n = ::pread(in, out->bytes.data() + done, out->bytes.size() - done,
                                      static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) errno = EIO;  // cut short since its size was read
            ok = n > 0;
            done += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        out->attributes = st.st_mode & 07777;
    }
    const int saved = errno;
    ::close(in);
    errno = saved;
    return ok;
}

bool CopyContentsUnflushed(const FileContents& source, const char* destination, bool failIfExists) {
    posix::ChangePlace to;
    if (!posix::PlaceForChange(destination, &to)) return false;
    // (No file of the source's to compare: its bytes stand for it.)
    struct stat src = {};
    src.st_mode = S_IFREG | (source.attributes & 07777);
    src.st_dev = static_cast<dev_t>(-1);
    const Before before = LookBeforeCopy(to, src, failIfExists, [&](const struct stat& dst) {
        if (static_cast<std::size_t>(dst.st_size) != source.bytes.size()) return false;
        const int other = ::openat(to.dir(), to.name(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (other < 0) return false;
        std::vector<unsigned char> there(source.bytes.size() + 1);
        std::size_t done = 0;
        for (;;) {
            const ssize_t n =
                ::pread(other, there.data() + done, there.size() - done, static_cast<off_t>(done));
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(other);
        return done == source.bytes.size() &&
               std::memcmp(there.data(), source.bytes.data(), done) == 0;
    });
    if (before != Before::Copy) return before == Before::AlreadyThere;
    WholeFile copy;
    return posix::BeginAt(&copy, destination, to) && copy.CopyFrom(source) &&
           copy.Commit(failIfExists ? Replace::No : Replace::Yes, Durability::Unflushed);
}

void RemoveTemporaryFiles(const char* folder) {
    const int saved = errno;
    const int fd = posix::OpenFolderForChange(folder);
    if (fd >= 0) {
        posix::RemoveTemporaryFilesIn(fd);
        ::close(fd);
    }
    errno = saved;
}

bool RemoveFile(const char* path) {
    posix::ChangePlace at;
    struct stat st;
    if (!posix::PlaceForChange(path, &at) ||
        ::fstatat(at.dir(), at.name(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode) ||
        IsReadOnly(st))
        return false;
    return posix::sys::unlinkat(at.dir(), at.name(), 0) == 0;
}

bool RemoveEmptyDirectory(const char* path) {
    posix::ChangePlace at;
    struct stat st;
    if (!posix::PlaceForChange(path, &at) ||
        ::fstatat(at.dir(), at.name(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // rmdir refuses a link too; said here so that no later change relies on it.
    if (!S_ISDIR(st.st_mode)) {
        errno = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
        return false;
    }
    if (posix::sys::unlinkat(at.dir(), at.name(), AT_REMOVEDIR) != 0) return false;
    posix::ForgetHeldAt(path);
    return true;
}

bool CopyFileWhole(const char* source, const char* destination, bool replace, FolderSync sync) {
    WholeFile copy;
    return copy.Begin(destination) && copy.CopyFrom(source) &&
           copy.Commit(replace ? Replace::Yes : Replace::No, Durability::Flushed, sync);
}

bool WriteFileWhole(const char* path, const void* data, std::size_t size, FolderSync sync) {
    WholeFile file;
    return file.Begin(path) && file.Write(data, size) &&
           file.Commit(Replace::Yes, Durability::Flushed, sync);
}

bool CanReplace(const char* path, std::string* why) {
    if (IsFile(path)) return true;
    if (why != nullptr) *why = std::strerror(IsFolder(path) ? EISDIR : ENOENT);
    return false;
}

void SyncFolder(const char* folder) {
    const int fd = posix::OpenFolderForChange(folder);
    if (fd < 0) return;
    posix::sys::fsync(fd);
    ::close(fd);
}

uint32_t GetAttributes(const char* path) {
    std::optional<std::string> host = Host(path);
    struct stat st;
    if (!host || ::stat(host->c_str(), &st) != 0) return kInvalidAttributes;
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= kAttrDirectory;
    if (IsReadOnly(st)) attributes |= kAttrReadOnly;
    return attributes == 0 ? kAttrNormal : attributes;
}

std::vector<bool> ExistIn(const char* folder, const std::vector<std::string>& names) {
    std::vector<bool> mayExist;
    std::vector<std::optional<std::string>> hosts = posix::HostPathsIn(folder, names, &mayExist);
    std::vector<bool> there(names.size(), false);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!mayExist[i] || !hosts[i]) continue;
        // As GetAttributes asks of HostFilePath's path: links followed.
        std::string& host = *hosts[i];
        if (host.size() > 1 && host.back() == '/') host.pop_back();
        struct stat st;
        there[i] = ::stat(host.c_str(), &st) == 0;
    }
    return there;
}

bool SetAttributes(const char* path, uint32_t attributes) {
    posix::ChangePlace at;
    struct stat st;
    if (!posix::PlaceForChange(path, &at) ||
        ::fstatat(at.dir(), at.name(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // chmod would follow a link and change the mode of the file it leads to.
    if (S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    if (attributes & kAttrReadOnly) {
        mode &= ~0222;
    } else if (IsReadOnly(st)) {
        // Give write access back to whoever may read, as Wine does.
        mode |= 0200 | ((mode & 0044) >> 1);
    }
    // Through a descriptor opened without following a link, so that a link
    // put in the file's place meanwhile is refused too; a file this user may
    // not open (root may open any) is changed by its name after the check.
    const int fd =
        posix::sys::openat(at.dir(), at.name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno != ELOOP && posix::sys::fchmodat(at.dir(), at.name(), mode) == 0;
    const bool ok = posix::sys::fchmod(fd, mode) == 0;
    ::close(fd);
    return ok;
}

bool IsLink(const char* path) {
    std::optional<std::string> host = Host(path);
    struct stat st;
    // A drive's root is a link in dosdevices/, but no component of the path.
    if (!host || path[3] == '\0' || ::lstat(host->c_str(), &st) != 0) return false;
    return S_ISLNK(st.st_mode);
}

FindHandle* FindFirst(const char* pattern, std::string* name) {
    if (pattern == nullptr) return nullptr;
    const char* slash = std::strrchr(pattern, '\\');
    if (slash == nullptr) return nullptr;
    const std::string dir(pattern, slash + 1);
    const char* wildcard = slash + 1;
    std::optional<std::string> host = Host(dir.c_str());
    if (!host) return nullptr;
    DIR* d = ::opendir(host->c_str());
    if (d == nullptr) return nullptr;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(d)) {
        // Callers get ANSI names, as FindFirstFileA gives them. A name the
        // code page cannot hold is left out: it could be neither opened
        // nor copied through its ANSI form.
        std::optional<std::string> ansi = posix::Utf8ToAnsi(entry->d_name);
        if (ansi && Matches(wildcard, ansi->c_str())) names.push_back(std::move(*ansi));
    }
    ::closedir(d);
    // "." and ".." first, then by name, so a listing does not depend on the host.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const bool aDots = a == "." || a == "..";
        const bool bDots = b == "." || b == "..";
        if (aDots != bDots) return aDots;
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    if (names.empty()) return nullptr;
    FindHandle* handle = new FindHandle{std::move(names), 1};
    *name = handle->names[0];
    return handle;
}

bool FindNext(FindHandle* handle, std::string* name) {
    if (handle == nullptr || handle->next >= handle->names.size()) return false;
    *name = handle->names[handle->next++];
    return true;
}

void FindEnd(FindHandle* handle) { delete handle; }

static FILE* OpenStreamForWriting(const char* path, const char* mode);

FILE* OpenStream(const char* path, const char* mode) {
    if (mode == nullptr) return nullptr;
    const bool writes = std::strpbrk(mode, "wa+") != nullptr;
    if (writes) return OpenStreamForWriting(path, mode);
    std::optional<std::string> host = Host(path);
    if (!host) return nullptr;
    struct stat st;
    // Reading follows a link.
    if (::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    return std::fopen(host->c_str(), mode);
}

static FILE* OpenStreamForWriting(const char* path, const char* mode) {
    posix::ChangePlace at;
    if (!posix::PlaceForChange(path, &at)) return nullptr;
    struct stat st;
    // Writing looks at the name itself.
    if (::fstatat(at.dir(), at.name(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return nullptr;
        }
        if (S_ISLNK(st.st_mode)) {
            errno = ELOOP;
            return nullptr;
        }
        if (IsReadOnly(st)) {
            errno = EACCES;
            return nullptr;
        }
    }
    // fopen's own flags, with O_NOFOLLOW: a link put there after the check
    // (one leading nowhere too, which "w" would create) is refused.
    int flags = std::strchr(mode, '+') != nullptr ? O_RDWR : O_WRONLY;
    if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
    if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
    const int fd = posix::sys::openat(at.dir(), at.name(), flags | O_NOFOLLOW, 0666);
    if (fd < 0) return nullptr;
    FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return file;
}

bool SameFile(const char* a, const char* b) {
    std::optional<std::string> first = Host(a);
    std::optional<std::string> second = Host(b);
    if (!first || !second) return false;
    // Components that exist carry their names on disk; the rest compare as
    // Windows would, ignoring case.
    if (posix::SameNameIgnoringCase(*first, *second)) return true;
    struct stat sa, sb;
    return ::stat(first->c_str(), &sa) == 0 && ::stat(second->c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool StreamSize(FILE* file, int64_t* size) {
    struct stat st;
    if (file == nullptr || ::fstat(::fileno(file), &st) != 0) return false;
    *size = static_cast<int64_t>(st.st_size);
    return true;
}

std::string LastErrorText() { return ErrorText(errno); }

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace platform
