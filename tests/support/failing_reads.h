// A read error for the Linux build's tests, as a damaged disk or CD gives
// one: while a FailingReads lives, every read of the file `local` through a
// descriptor that the code under test already holds fails (EBADF), while
// the file's size stays known: each descriptor of this process open on it
// is made one open on it for writing only. Header only. (Under Wine a read
// of a range that another handle has locked goes ahead, and a Windows
// program cannot reach the descriptors under its handles: the Windows
// build has no such thing.)
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class FailingReads {
public:
    explicit FailingReads(const std::string& local) {
        char target[PATH_MAX];
        if (::realpath(local.c_str(), target) == nullptr) return;
        DIR* fds = ::opendir("/proc/self/fd");
        if (fds == nullptr) return;
        const int writeOnly = ::open(target, O_WRONLY | O_CLOEXEC);
        for (dirent* entry; writeOnly >= 0 && (entry = ::readdir(fds)) != nullptr;) {
            const int fd = ::atoi(entry->d_name);
            if (entry->d_name[0] == '.' || fd == ::dirfd(fds) || fd == writeOnly) continue;
            char link[PATH_MAX];
            const std::string name = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t n = ::readlink(name.c_str(), link, sizeof link - 1);
            if (n <= 0) continue;
            link[n] = '\0';
            if (target == std::string(link) && ::dup2(writeOnly, fd) == fd) broken_ = true;
        }
        ::closedir(fds);
        if (writeOnly >= 0) ::close(writeOnly);
    }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    // Whether the reads now fail: a descriptor was found and broken.
    bool Broken() const { return broken_; }

private:
    bool broken_ = false;
};

}  // namespace testsupport
