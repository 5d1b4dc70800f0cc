#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/lock_file.h"
#include "platform/posix/held.h"
#include "platform/posix/prefix.h"
#include "platform/posix/system_calls.h"

namespace platform::lock_file {

Opened Open(const char* directory, const char* path, intptr_t* handle) {
    const std::optional<std::string> folder = posix::HostPath(directory);
    struct stat st;
    if (!folder || ::stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Opened::NoFolder;
    posix::ChangePlace at;
    if (!posix::PlaceForChange(path, &at))
        return errno == ENOENT ? Opened::NoFolder : Opened::Failed;
    // A link in its place would have the file made, or locked, wherever it points.
    const int fd = posix::sys::openat(at.dir(), at.name(),
                                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    if (fd < 0) return Opened::Failed;
    *handle = fd;
    return Opened::Yes;
}

bool StillNamed(intptr_t handle, const char* path) {
    posix::ChangePlace at;
    struct stat held, named;
    return posix::PlaceForChange(path, &at) && ::fstat(static_cast<int>(handle), &held) == 0 &&
           held.st_nlink > 0 && ::fstatat(at.dir(), at.name(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// An open-file-description lock: two runs in one process (the tests) exclude
// each other too, and it conflicts with the classic lock Wine's server takes.
bool TryLock(intptr_t handle, bool* busy) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    const int fd = static_cast<int>(handle);
    int result = ::fcntl(fd, F_OFD_SETLK, &lock);
    if (result != 0 && errno == EINVAL) result = ::fcntl(fd, F_SETLK, &lock);
    *busy = result != 0 && (errno == EAGAIN || errno == EACCES);
    return result == 0;
}

void Close(intptr_t handle) {
    const int saved = errno;
    ::close(static_cast<int>(handle));
    errno = saved;
}

void Pause(int milliseconds) {
    const timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000L * 1000L};
    ::nanosleep(&pause, nullptr);
}

}  // namespace platform::lock_file
