// The lock and the wait that the steps' workers share. POSIX: the C++
// library's mutex and condition variable. Windows: the system's slim
// reader/writer lock and condition variable where it has them (Vista on),
// looked up once: the toolchain's C++ library (winpthreads) waits and wakes
// through kernel events and semaphores, each a round trip to the server
// under Wine, where the slim ones wait on an address (a futex). Windows XP
// keeps the C++ library's. Each system's calls are in its sync.cpp.
#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();

private:
    friend class ConditionVariable;
    void* slim_ = nullptr;  // the system's slim lock (SRWLOCK_INIT) where it is used
    std::mutex library_;    // the C++ library's, used where the slim lock is not
};

class ConditionVariable {
public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    void notify_one();
    void notify_all();
    // As std::condition_variable's: `lock` holds its mutex, and holds it
    // again on return.
    void wait(std::unique_lock<Mutex>& lock);
    template <class Predicate>
    void wait(std::unique_lock<Mutex>& lock, Predicate done) {
        while (!done()) wait(lock);
    }

private:
    // The C++ library's wait on `lock`'s mutex, which `lock` holds.
    void LibraryWait(std::unique_lock<Mutex>& lock) {
        std::unique_lock<std::mutex> held(lock.mutex()->library_, std::adopt_lock);
        library_.wait(held);
        held.release();  // still held, by `lock`
    }

    void* slim_ = nullptr;  // the system's slim condition variable where it is used
    std::condition_variable library_;
};

}  // namespace platform
