#include "platform/run_lock.h"

#include <cerrno>

#include "platform/files.h"
#include "platform/lock_file.h"
#include "platform/path_text.h"

namespace platform {

RunLock::Result RunLock::Acquire(const char* installDirectory, int waitMilliseconds) {
    Release();
    char path[kPathSize];
    if (!JoinPath(path, {installDirectory, kRunLockName})) {
        errno = ENAMETOOLONG;
        return Result::Failed;
    }
    intptr_t file = kNone;
    switch (lock_file::Open(installDirectory, path, &file)) {
    case lock_file::Opened::NoFolder:
        return Result::NoFolder;
    case lock_file::Opened::Failed:
        return Result::Failed;
    case lock_file::Opened::Yes:
        break;
    }
    constexpr int kPollMilliseconds = 50;
    for (int waited = 0;; waited += kPollMilliseconds) {
        bool busy = false;
        if (lock_file::TryLock(file, &busy)) {
            handle_ = file;
            return Result::Locked;
        }
        if (!busy || waited >= waitMilliseconds) {
            lock_file::Close(file);
            return busy ? Result::Busy : Result::Failed;
        }
        lock_file::Pause(kPollMilliseconds);
    }
}

void RunLock::Release() {
    if (handle_ == kNone) return;
    // Closing the file drops the lock, as the end of the process would.
    lock_file::Close(handle_);
    handle_ = kNone;
}

std::string RunLockMessage(RunLock::Result result, const char* installDirectory) {
    const std::string folder = installDirectory;
    if (result == RunLock::Result::Busy)
        return "Another run of ZRV_Iraq or Quintrel is changing " + folder +
               "; nothing was changed. Try again when it has finished.";
    return "Cannot lock " + folder + kRunLockName + ": " + LastErrorText() +
           "; nothing was changed.";
}

}  // namespace platform
