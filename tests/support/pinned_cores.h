// Pinning a test's threads to a few cores, so that the steps that share
// their work among workers can be run with one, two or many (POSIX only).
#pragma once

#include <sched.h>

namespace testsupport {

// The calling thread, and the workers it starts, kept to its first `count`
// cores (as taskset does) until the end of the scope; 0 keeps them all.
class PinnedCores {
public:
    explicit PinnedCores(int count) {
        CPU_ZERO(&saved_);
        sched_getaffinity(0, sizeof saved_, &saved_);
        if (count == 0) return;
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) {
                CPU_SET(cpu, &set);
                ++taken;
            }
        sched_setaffinity(0, sizeof set, &set);
    }
    ~PinnedCores() { sched_setaffinity(0, sizeof saved_, &saved_); }
    PinnedCores(const PinnedCores&) = delete;
    PinnedCores& operator=(const PinnedCores&) = delete;

private:
    cpu_set_t saved_;
};

}  // namespace testsupport
