// Tasks run on worker threads and finished in order on the caller's thread:
// a step hands out its independent pieces, and the thread that owns the
// dialog waits for each piece in turn and reports it (log lines and bars are
// only ever touched there).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/sync.h"

namespace platform {

// How many workers a step may use: the cores this process may run on (its
// affinity, as taskset sets it), at most `limit`, at least 1.
int WorkerCount(int limit);

// A step's limit for WorkerCount: `underWine` when this is the Windows build
// running under Wine (where some steps are slower on many workers than on a
// few), else `limit`.
int WorkerLimit(int limit, int underWine);

class OrderedWork {
public:
    // Starts `workers` threads that run run(task, worker) for tasks 0 to
    // count - 1, taking the next task as each one ends; `worker` (below
    // `workers`) names the scratch memory the task may use. A thread the
    // system refuses is done without; with none at all the tasks run on the
    // caller's thread inside Wait.
    OrderedWork(int count, int workers, std::function<void(int task, int worker)> run)
        : run_(std::move(run)), state_(static_cast<std::size_t>(count), kPending), count_(count) {
        for (int w = 0; w < workers; ++w) {
            try {
                threads_.emplace_back([this, w] { Work(w); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~OrderedWork() {
        Stop();
        for (std::thread& t : threads_) t.join();
    }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    // Blocks until task `task` has ended. False when it was skipped: Stop()
    // came first.
    bool Wait(int task) {
        if (threads_.empty()) {
            if (state_[task] == kPending) {
                if (stopped_) return false;
                run_(task, 0);
                state_[task] = kDone;
            }
            return state_[task] == kDone;
        }
        std::unique_lock<Mutex> lock(mutex_);
        ended_.wait(lock, [&] { return state_[task] != kPending; });
        return state_[task] == kDone;
    }

    // No task starts after this; those running end as they would.
    void Stop() { stopped_ = true; }

private:
    enum : char { kPending, kDone, kSkipped };

    void Work(int worker) {
        for (;;) {
            const int task = next_.fetch_add(1);
            if (task >= count_) return;
            const bool skip = stopped_;
            if (!skip) run_(task, worker);
            std::lock_guard<Mutex> lock(mutex_);
            state_[task] = skip ? kSkipped : kDone;
            ended_.notify_all();
        }
    }

    std::function<void(int, int)> run_;
    std::vector<char> state_;  // guarded by mutex_
    const int count_;
    std::atomic<int> next_{0};
    std::atomic<bool> stopped_{false};
    Mutex mutex_;
    ConditionVariable ended_;
    std::vector<std::thread> threads_;
};

}  // namespace platform
