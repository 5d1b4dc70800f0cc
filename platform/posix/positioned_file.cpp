#include "platform/positioned_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/posix/held.h"
#include "platform/posix/prefix.h"
#include "platform/posix/system_calls.h"

namespace platform {
namespace {

// The host path of a file for reading, and whether it may be opened as one:
// directories are not files. (Writing: a read-only file refuses it even for
// root, and a link is never followed.)
std::optional<std::string> FilePath(const char* path, bool writes) {
    std::optional<std::string> host = posix::HostPath(path);
    if (!host) return host;
    if (host->size() > 1 && host->back() == '/') host->pop_back();
    struct stat st;
    if ((writes ? ::lstat(host->c_str(), &st) : ::stat(host->c_str(), &st)) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return std::nullopt;
        }
        if (writes && S_ISLNK(st.st_mode)) {
            errno = ELOOP;
            return std::nullopt;
        }
        if (writes && (st.st_mode & 0222) == 0) {
            errno = EACCES;
            return std::nullopt;
        }
    }
    return host;
}

PositionedFile Open(const char* path, bool writes) {
    if (path == nullptr) return PositionedFile();
    if (!writes) {
        std::optional<std::string> host = FilePath(path, false);
        if (!host) return PositionedFile();
        const int fd = posix::sys::open(host->c_str(), O_RDONLY | O_CLOEXEC);
        return fd < 0 ? PositionedFile() : PositionedFile(fd);
    }
    // Written relative to a held folder where the path lies in one.
    posix::ChangePlace at;
    if (!posix::PlaceForChange(path, &at)) return PositionedFile();
    struct stat st;
    if (::fstatat(at.dir(), at.name(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : S_ISLNK(st.st_mode) ? ELOOP : EACCES;
        if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode) || (st.st_mode & 0222) == 0)
            return PositionedFile();
    }
    const int fd =
        posix::sys::openat(at.dir(), at.name(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd < 0 ? PositionedFile() : PositionedFile(fd);
}

}  // namespace

PositionedFile OpenForReading(const char* path) { return Open(path, false); }
PositionedFile OpenForRewriting(const char* path) { return Open(path, true); }

std::size_t PositionedFile::ReadAt(int64_t offset, void* data, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(static_cast<int>(handle_), static_cast<char*>(data) + done,
                                  size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;  // errno says why
        if (n == 0) {
            errno = 0;  // the end of the file
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool PositionedFile::WriteAt(int64_t offset, const void* data, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            posix::sys::pwrite(static_cast<int>(handle_), static_cast<const char*>(data) + done,
                               size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void PositionedFile::Reserve(int64_t size) const {
#if defined(__linux__)
    // fallocate itself, not posix_fallocate, which writes zeros where the
    // file system has no fallocate. The size stays as the writes make it, so
    // a run cut short leaves a short file, not one padded to its full size.
    if (Size() < size)
        (void)posix::sys::fallocate(static_cast<int>(handle_), FALLOC_FL_KEEP_SIZE, 0,
                                    static_cast<off_t>(size));
#else
    (void)size;
#endif
}

int64_t PositionedFile::Size() const {
    struct stat st;
    if (handle_ == kNone || ::fstat(static_cast<int>(handle_), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool PositionedFile::Truncate(int64_t size) const {
    return handle_ != kNone &&
           posix::sys::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0;
}

bool PositionedFile::Close() {
    const intptr_t handle = handle_;
    handle_ = kNone;
    return handle != kNone && ::close(static_cast<int>(handle)) == 0;
}

}  // namespace platform
