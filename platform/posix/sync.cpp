// The C++ library's lock and wait, which ThreadSanitizer follows.
#include "platform/sync.h"

namespace platform {

void Mutex::lock() { library_.lock(); }

void Mutex::unlock() { library_.unlock(); }

void ConditionVariable::notify_one() { library_.notify_one(); }

void ConditionVariable::notify_all() { library_.notify_all(); }

void ConditionVariable::wait(std::unique_lock<Mutex>& lock) { LibraryWait(lock); }

}  // namespace platform
