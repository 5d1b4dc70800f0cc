// The lock and the wait that the steps' workers share. On POSIX they are the
// C++ library's. On Windows they are the system's slim reader/writer lock and
// condition variable where it has them (Vista on): the toolchain's C++ library
// (winpthreads) waits and wakes through kernel events and semaphores, each a
// round trip to the server under Wine, where the slim ones wait on an address
// (a futex). Windows XP keeps the C++ library's.
#pragma once

#include <condition_variable>
#include <mutex>

namespace platform {

#if defined(_WIN32)

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();

private:
    friend class ConditionVariable;
    void* slim_ = nullptr;  // an SRWLOCK, SRWLOCK_INIT
    std::mutex before_;     // used instead where the system has no slim lock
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
    void* slim_ = nullptr;  // a CONDITION_VARIABLE, CONDITION_VARIABLE_INIT
    std::condition_variable_any before_;
};

#else

using Mutex = std::mutex;
using ConditionVariable = std::condition_variable;

#endif

}  // namespace platform
