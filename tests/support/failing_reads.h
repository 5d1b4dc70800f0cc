// A read error for the tests, as a damaged disk or CD gives one: while a
// FailingReads lives, every read of the file `local` through a handle that
// the code under test already holds fails, while its size stays known.
// Natively each descriptor of this process open on the file is made one
// open on it for writing only, whose reads fail (EBADF); under Windows a
// handle of the test's own locks the whole file, and a read of a locked
// range fails. Header only.
#pragma once

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace testsupport {

class FailingReads {
public:
    explicit FailingReads(const std::string& local) {
#if defined(_WIN32)
        handle_ = CreateFileA(local.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        broken_ =
            handle_ != INVALID_HANDLE_VALUE && LockFile(handle_, 0, 0, MAXDWORD, MAXDWORD) != FALSE;
#else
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
#endif
    }
    ~FailingReads() {
#if defined(_WIN32)
        if (handle_ != INVALID_HANDLE_VALUE) {
            UnlockFile(handle_, 0, 0, MAXDWORD, MAXDWORD);
            CloseHandle(handle_);
        }
#endif
    }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    // Whether the reads now fail: a handle was found and broken.
    bool Broken() const { return broken_; }

private:
    bool broken_ = false;
#if defined(_WIN32)
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#endif
};

}  // namespace testsupport
