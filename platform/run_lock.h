// One run at a time per folder, for every program and both builds: byte 0 of
// a lock file in the folder is locked for writing while a run lasts. The system drops the lock with
// the process, so a run that is killed never keeps the next one out. (Wine turns LockFileEx into
// the same host lock, so the Windows and the Linux programs exclude each other.)
#pragma once

#include <cstdint>

namespace platform {

// How long a run waits for another one to end before it gives up.
constexpr int kRunLockWaitMilliseconds = 3000;

class RunLock {
public:
    enum class Result {
        Locked,    // this run holds the lock
        Busy,      // another run held it for the whole wait
        NoFolder,  // the installation directory does not exist: nothing to guard
        Failed,    // the lock file cannot be made or locked; LastErrorText() says why
    };

    RunLock() = default;
    ~RunLock() { Release(); }
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Locks `folder` (a Windows path ending in a backslash) by its file
    // `fileName`, waiting up to `waitMilliseconds` while another run holds it.
    Result Acquire(const char* folder, const char* fileName,
                   int waitMilliseconds = kRunLockWaitMilliseconds);
    void Release();
    bool Held() const { return handle_ != kNone; }

private:
    static constexpr intptr_t kNone = -1;
    intptr_t handle_ = kNone;  // a descriptor on POSIX, a HANDLE on Windows
};

}  // namespace platform
