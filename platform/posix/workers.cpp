/*
 * Derives the worker count from the CPUs this process may run on.
 */
#include <sched.h>

#include "platform/ordered_work.h"

namespace platform {

int WorkerCount(int limit) {
    cpu_set_t set;
    CPU_ZERO(&set);
    int cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    if (cores > limit) cores = limit;
    // A limit of 0 or less still gives 1.
    return cores < 1 ? 1 : cores;
}

int WorkerLimit(int limit, int) { return limit; }

}  // namespace platform
