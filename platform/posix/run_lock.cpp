#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/path_text.h"
#include "platform/posix/prefix.h"

namespace platform {
namespace {

// An open-file-description lock: two runs in one process (the tests) exclude
// each other too, and it conflicts with the classic lock Wine's server takes.
bool TryLock(int fd, bool* busy) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    int result = ::fcntl(fd, F_OFD_SETLK, &lock);
    if (result != 0 && errno == EINVAL) result = ::fcntl(fd, F_SETLK, &lock);
    *busy = result != 0 && (errno == EAGAIN || errno == EACCES);
    return result == 0;
}

}  // namespace

RunLock::Result RunLock::Acquire(const char* installDirectory, int waitMilliseconds) {
    Release();
    char path[kPathSize];
    if (!JoinPath(path, {installDirectory, kRunLockName})) {
        errno = ENAMETOOLONG;
        return Result::Failed;
    }
    const std::optional<std::string> folder = posix::HostPath(installDirectory);
    struct stat st;
    if (!folder || ::stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Result::NoFolder;
    const std::optional<std::string> host = posix::HostPath(path);
    if (!host) return Result::NoFolder;
    const int fd = ::open(host->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return Result::Failed;
    for (int waited = 0;; waited += 50) {
        bool busy = false;
        if (TryLock(fd, &busy)) {
            handle_ = fd;
            return Result::Locked;
        }
        if (!busy || waited >= waitMilliseconds) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return busy ? Result::Busy : Result::Failed;
        }
        const timespec pause{0, 50 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

void RunLock::Release() {
    if (handle_ == kNone) return;
    ::close(static_cast<int>(handle_));
    handle_ = kNone;
}

}  // namespace platform
