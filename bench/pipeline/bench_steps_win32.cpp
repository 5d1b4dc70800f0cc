// bench_steps_win32: one first run of the converter's steps in this process,
// each step timed, for the Windows build under Wine (bench_pipeline does the
// same natively). It converts the installation that Wine's registry names,
// so run it in a prefix made from a fresh copy of the sample, once per copy:
//   wine bench_steps_win32.exe
// One line per step: its number, its name and its milliseconds.
#include <windows.h>

#include <cstdio>

#include "converter/framework/Driver.h"
#include "converter/install/PrepareRun.h"
#include "platform/dialog.h"
#include "platform/held_folders.h"
#include "platform/run_lock.h"

namespace {

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    static const double ticksPerMillisecond = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1e3;
    }();
    return static_cast<double>(to.QuadPart - from.QuadPart) / ticksPerMillisecond;
}

}  // namespace

int main() {
    ResetConverterState();
    platform::NullDialog dialog;
    platform::HeldFolders held;  // let go when the run ends, as the programs do
    platform::RunLock lock;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    if (!PrepareConverterRun(dialog, &lock)) {
        std::fprintf(stderr, "bench_steps_win32: the run lock was refused\n");
        return 1;
    }
    QueryPerformanceCounter(&end);
    double sum = Milliseconds(start, end);
    std::printf("before the steps  %7.1f ms\n", sum);
    for (std::size_t i = 0; i < kConverterStepCount; ++i) {
        const DriverStep& step = kConverterSteps[i];
        QueryPerformanceCounter(&start);
        const int code = step.run(MakeStepContext(dialog, step.number));
        QueryPerformanceCounter(&end);
        if (code != 0) {
            std::fprintf(stderr, "bench_steps_win32: %s failed with %d\n", step.name, code);
            return 1;
        }
        const double ms = Milliseconds(start, end);
        std::printf("step %2d %-22s %7.1f ms\n", step.number, step.name, ms);
        sum += ms;
    }
    std::printf("sum               %7.1f ms\n", sum);
    return 0;
}
