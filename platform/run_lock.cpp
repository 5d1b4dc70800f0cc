#include "platform/run_lock.h"

#include <cerrno>

#include "platform/files.h"
#include "platform/lock_file.h"
#include "platform/path_text.h"

namespace platform {

RunLock::Result RunLock::Acquire(const char* folder, const char* fileName, int waitMilliseconds) {
    Release();
    char path[kPathSize];
    if (!JoinPath(path, {folder, fileName})) {
        errno = ENAMETOOLONG;
        return Result::Failed;
    }
    constexpr int kPollMilliseconds = 50;
    int waited = 0;
    auto pause = [&] {
        if (waited >= waitMilliseconds) return false;
        lock_file::Pause(kPollMilliseconds);
        waited += kPollMilliseconds;
        return true;
    };
    // A lock taken on a file that has lost its name (the undo removes the
    // file as it ends) guards nothing: open the name again and start over.
    for (bool stale = false;;) {
        intptr_t file = kNone;
        switch (lock_file::Open(folder, path, &file)) {
        case lock_file::Opened::NoFolder:
            return Result::NoFolder;
        case lock_file::Opened::Failed:
            return Result::Failed;
        case lock_file::Opened::Removing:
            if (!pause()) return Result::Failed;
            continue;
        case lock_file::Opened::Yes:
            break;
        }
        for (;;) {
            bool busy = false;
            if (lock_file::TryLock(file, &busy)) {
                if (lock_file::StillNamed(file, path)) {
                    handle_ = file;
                    return Result::Locked;
                }
                break;
            }
            if (!busy || !pause()) {
                lock_file::Close(file);
                return busy ? Result::Busy : Result::Failed;
            }
        }
        lock_file::Close(file);
        // Straight back to the new file the first time; after that a name
        // that keeps changing is waited on like a run that holds the lock.
        if (stale && !pause()) return Result::Busy;
        stale = true;
    }
}

void RunLock::Release() {
    if (handle_ == kNone) return;
    // Closing the file drops the lock, as the end of the process would.
    lock_file::Close(handle_);
    handle_ = kNone;
}

}  // namespace platform
