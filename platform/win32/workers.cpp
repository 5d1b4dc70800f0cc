/*
 * Sizes a pool of workers from the processors this process may run on, and picks between two
 * limits when it runs under Wine.
 */
#include <windows.h>

#include "platform/ordered_work.h"

namespace platform {

int WorkerCount(int limit) {
    DWORD_PTR process = 0, system = 0;
    int cores = 0;
    // Each round clears the lowest set bit, so mask 1011 counts 3; a failed call leaves 0, raised
    // to 1 below.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process != 0; process &= process - 1) ++cores;
    if (cores > limit) cores = limit;
    return cores < 1 ? 1 : cores;
}

int WorkerLimit(int limit, int underWine) {
    // Wine's ntdll exports its version; Windows' does not.
    static const bool wine =
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    return wine ? underWine : limit;
}

}  // namespace platform
