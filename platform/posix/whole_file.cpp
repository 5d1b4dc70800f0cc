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

namespace platform::posix {

int CreateTemporaryIn(const std::string& folder, mode_t mode, std::string* path) {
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
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *path = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

bool PutInPlace(const std::string& temporary, const std::string& destination, bool replace) {
    bool ok;
    if (replace) {
        ok = ::rename(temporary.c_str(), destination.c_str()) == 0;
    } else {
        ok = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(),
                         RENAME_NOREPLACE) == 0;
        if (!ok && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
            // File systems without RENAME_NOREPLACE: a link never replaces either.
            ok = ::link(temporary.c_str(), destination.c_str()) == 0;
            const int saved = errno;
            ::unlink(temporary.c_str());
            errno = saved;
            return ok;
        }
    }
    if (!ok) {
        const int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
    }
    return ok;
}

void RemoveTemporaryFilesIn(const std::string& folder, const std::vector<std::string>& ownNames) {
    const int saved = errno;
    DIR* dir = ::opendir(folder.c_str());
    if (dir != nullptr) {
        const int fd = ::dirfd(dir);
        while (dirent* entry = ::readdir(dir)) {
            if (!IsLeftover(entry->d_name, ownNames)) continue;
            struct stat st;
            if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                ::unlinkat(fd, entry->d_name, 0);
        }
        ::closedir(dir);
    }
    errno = saved;
}

}  // namespace platform::posix
