#include "platform/sync.h"

#include <windows.h>

namespace platform {
namespace {

// kernel32's slim lock and condition variable, looked up once: the programs
// also run on XP, which has neither. Both objects are one pointer, zero when
// unused, so they are passed as the pointer's address.
struct SlimCalls {
    void(WINAPI* acquire)(void*) = nullptr;
    void(WINAPI* release)(void*) = nullptr;
    void(WINAPI* wake)(void*) = nullptr;
    void(WINAPI* wakeAll)(void*) = nullptr;
    BOOL(WINAPI* sleep)(void*, void*, DWORD, ULONG) = nullptr;

    SlimCalls() {
        const HMODULE kernel = GetModuleHandleA("kernel32.dll");
        if (kernel == nullptr) return;
        Find(kernel, "AcquireSRWLockExclusive", &acquire);
        Find(kernel, "ReleaseSRWLockExclusive", &release);
        Find(kernel, "WakeConditionVariable", &wake);
        Find(kernel, "WakeAllConditionVariable", &wakeAll);
        Find(kernel, "SleepConditionVariableSRW", &sleep);
        // All of them or none: a lock taken one way is never waited on the other.
        if (!acquire || !release || !wake || !wakeAll || !sleep) {
            acquire = release = nullptr;
            wake = wakeAll = nullptr;
            sleep = nullptr;
        }
    }

    template <class Call>
    static void Find(HMODULE module, const char* name, Call* call) {
        *call = reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
};

const SlimCalls& Slim() {
    static const SlimCalls calls;
    return calls;
}

}  // namespace

void Mutex::lock() {
    const SlimCalls& slim = Slim();
    if (slim.acquire != nullptr)
        slim.acquire(&slim_);
    else
        library_.lock();
}

void Mutex::unlock() {
    const SlimCalls& slim = Slim();
    if (slim.release != nullptr)
        slim.release(&slim_);
    else
        library_.unlock();
}

void ConditionVariable::notify_one() {
    const SlimCalls& slim = Slim();
    if (slim.wake != nullptr)
        slim.wake(&slim_);
    else
        library_.notify_one();
}

void ConditionVariable::notify_all() {
    const SlimCalls& slim = Slim();
    if (slim.wakeAll != nullptr)
        slim.wakeAll(&slim_);
    else
        library_.notify_all();
}

void ConditionVariable::wait(std::unique_lock<Mutex>& lock) {
    const SlimCalls& slim = Slim();
    if (slim.sleep != nullptr)
        slim.sleep(&slim_, &lock.mutex()->slim_, INFINITE, 0);
    else
        LibraryWait(lock);
}

}  // namespace platform
