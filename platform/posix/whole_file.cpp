#include "platform/posix/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/temporary_name.h"
#include "platform/posix/system_calls.h"

namespace platform::posix {

int CreateTemporaryIn(int dir, const std::string& folder, mode_t mode, std::string* path) {
    static uint64_t counter = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const uint64_t base = (static_cast<uint64_t>(::getpid()) << 40) ^
                          static_cast<uint64_t>(now.tv_sec) * 1000000007ull ^
                          static_cast<uint64_t>(now.tv_nsec);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder;
        if (!candidate.empty() && candidate.back() != '/') candidate += '/';
        candidate += TemporaryName(base + counter++);
        const int fd =
            sys::openat(dir, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *path = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool PutInPlace(int dir, const std::string& temporary, const std::string& destination,
                bool replace) {
    bool ok;
    if (replace) {
        ok = sys::renameat(dir, temporary.c_str(), dir, destination.c_str()) == 0;
    } else {
        ok =
            sys::renameat2(dir, temporary.c_str(), dir, destination.c_str(), RENAME_NOREPLACE) == 0;
        if (!ok && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            // File systems without RENAME_NOREPLACE: a link never replaces either.
            ok = sys::linkat(dir, temporary.c_str(), dir, destination.c_str(), 0) == 0;
            const int saved = errno;
            sys::unlinkat(dir, temporary.c_str(), 0);
            errno = saved;
            return ok;
        }
    }
    if (!ok) {
        const int saved = errno;
        sys::unlinkat(dir, temporary.c_str(), 0);
        errno = saved;
    }
    return ok;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = sys::write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CopyAll(int in, int out) {
    for (;;) {
        const ssize_t n = sys::copy_file_range(in, out, 1 << 30);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) return true;
        if (n < 0) break;  // not supported here: copy what is left by hand
    }
    char block[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(out, block, static_cast<std::size_t>(n))) return false;
    }
}

bool CopyIntoFlushed(int in, int out, mode_t mode) {
    bool ok = CopyAll(in, out) && sys::fchmod(out, mode & 07777) == 0 && sys::fsync(out) == 0;
    int saved = errno;
    if (::close(out) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    errno = saved;
    return ok;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

void SyncFolderOf(const std::string& path) { SyncFolderOf(AT_FDCWD, path); }

void SyncFolderOf(int dir, const std::string& path) {
    // A bare name below a held folder: that folder itself.
    if (dir != AT_FDCWD && path.find('/') == std::string::npos) {
        sys::fsync(dir);
        return;
    }
    const int fd = sys::openat(dir, FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    sys::fsync(fd);
    ::close(fd);
}

bool MayReplace(int dir, const std::string& destination) {
    struct stat st;
    if (::fstatat(dir, destination.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode))
        return true;
    if (S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0) return true;
    errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    return false;
}

bool PutInPlaceDurably(int dir, const std::string& temporary, const std::string& destination,
                       bool replace, bool syncFolder) {
    // A link never replaces an existing name, a symbolic link included. The
    // temporary name goes in every case (after a rename, a call that finds
    // nothing), so that the calls are the same whatever happened.
    const bool ok = replace
                        ? MayReplace(dir, destination) &&
                              sys::renameat(dir, temporary.c_str(), dir, destination.c_str()) == 0
                        : sys::linkat(dir, temporary.c_str(), dir, destination.c_str(), 0) == 0;
    const int saved = errno;
    sys::unlinkat(dir, temporary.c_str(), 0);
    errno = saved;
    if (ok && syncFolder) SyncFolderOf(dir, destination);
    return ok;
}

void RemoveTemporaryFilesIn(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    RemoveTemporaryFilesIn(fd);
    ::close(fd);
}

void RemoveTemporaryFilesIn(int folderFd) {
    const int saved = errno;
    // A description of its own for the listing (a dup would share its
    // position), which closedir closes.
    const int listing = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (dir == nullptr && listing >= 0) ::close(listing);
    if (dir != nullptr) {
        const int fd = ::dirfd(dir);
        while (dirent* entry = ::readdir(dir)) {
            if (!IsTemporaryName(entry->d_name)) continue;
            struct stat st;
            if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                sys::unlinkat(fd, entry->d_name, 0);
        }
        ::closedir(dir);
    }
    errno = saved;
}

}  // namespace platform::posix
