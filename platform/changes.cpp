/*
 * Numbers the disk changes of all threads in one shared counter and, at a chosen number, fails the
 * change or ends the process. BeforeChange asks the test hook first, then takes a number and
 * compares it with the plan, which is read from the environment once. Kinds are kept only when a
 * trace file is named; WriteTrace then writes them at exit.
 */
#include "platform/changes.h"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/stream.h"

namespace platform {
namespace {

struct Plan {
    long at = 0;    // the change to act on; 0: none
    int error = 0;  // its error; 0 with `at`: a kill
    std::string trace;
};

struct Counter {
    std::atomic<long> made{0};
    std::mutex mutex;  // guards `kinds`
    std::vector<Change> kinds;
};

Counter& TheCounter() {
    static Counter* counter = new Counter;  // lives past the exit handlers
    return *counter;
}

int ErrorNamed(const char* name) {
    static const struct {
        const char* name;
        int error;
    } kErrors[] = {{"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EROFS", EROFS}};
    for (const auto& e : kErrors)
        if (std::strcmp(e.name, name) == 0) return e.error;
    // Also the answer for "kill", which ThePlan tells apart from an unknown name by comparing the
    // text itself.
    return 0;
}

void WriteTrace();

struct TestHook {
    std::atomic<int (*)(Change, void*)> hook{nullptr};
    std::atomic<void*> context{nullptr};
};

TestHook& TheTestHook() {
    static TestHook hook;
    return hook;
}

const Plan& ThePlan() {
    static const Plan plan = [] {
        Plan p;
        if (const char* fault = std::getenv("ZRV_CHANGE_FAULT")) {
            char* end = nullptr;
            const long at = std::strtol(fault, &end, 10);
            // "3:ENOSPC" gives at 3 with that error, and "3:kill" gives at 3 with error 0.
            // "0:EIO", "3" or an unknown name leaves at 0, which no change matches because the
            // count starts at 1.
            if (at > 0 && end != nullptr && *end == ':') {
                const int error = ErrorNamed(end + 1);
                if (error != 0 || std::strcmp(end + 1, "kill") == 0) {
                    p.at = at;
                    p.error = error;
                }
            }
        }
        if (const char* trace = std::getenv("ZRV_CHANGE_TRACE"); trace != nullptr && *trace)
            p.trace = trace;
        return p;
    }();
    static std::once_flag registered;
    // Registered once however often the plan is asked for, so the trace is written a single time;
    // WriteTrace itself calls ThePlan again.
    if (!plan.trace.empty()) std::call_once(registered, [] { std::atexit(WriteTrace); });
    return plan;
}

void WriteTrace() {
    Counter& counter = TheCounter();
    std::lock_guard<std::mutex> hold(counter.mutex);
    if (Stream out{std::fopen(ThePlan().trace.c_str(), "w")}) {
        long n = 0;
        for (Change kind : counter.kinds)
            std::fprintf(out.get(), "%ld %s\n", ++n, ChangeName(kind));
    }
}

}  // namespace

const char* ChangeName(Change change) {
    switch (change) {
    case Change::Create:
        return "create";
    case Change::Write:
        return "write";
    case Change::Copy:
        return "copy";
    case Change::Rename:
        return "rename";
    case Change::Link:
        return "link";
    case Change::Remove:
        return "remove";
    case Change::MakeFolder:
        return "mkdir";
    case Change::RemoveFolder:
        return "rmdir";
    case Change::Flush:
        return "flush";
    case Change::Attributes:
        return "attributes";
    case Change::Size:
        return "size";
    }
    return "?";
}

void SetChangeHookForTests(int (*hook)(Change change, void* context), void* context) {
    // The context is stored before the hook, so a thread that loads the new hook finds its context
    // already in place.
    TheTestHook().context = context;
    TheTestHook().hook = hook;
}

int BeforeChange(Change change) {
    if (int (*hook)(Change, void*) = TheTestHook().hook.load())
        if (const int error = hook(change, TheTestHook().context.load()); error != 0) return error;
    const Plan& plan = ThePlan();
    Counter& counter = TheCounter();
    // The atomic increment gives each change its own number, so only one thread can meet plan.at.
    const long n = ++counter.made;
    if (!plan.trace.empty()) {
        std::lock_guard<std::mutex> hold(counter.mutex);
        counter.kinds.push_back(change);
    }
    if (n != plan.at) return 0;
    if (plan.error != 0) return plan.error;
        // As a kill: nothing buffered is written out.
#if !defined(_WIN32)
    ::raise(SIGKILL);
#endif
    // _Exit runs no exit handlers, so a run ended here leaves no trace file.
    std::_Exit(137);
}

}  // namespace platform
