// What every converter step receives first: the owner dialog, the log list and
// its own progress bar, plus the log operation and the bar convention.
#pragma once

#include <cstddef>
#include <cstdint>

#include "converter/framework/resource.h"
#include "platform/dialog.h"

constexpr std::size_t kLogLineSize = 200;

// The control id of step `step`'s progress bar (1 to 12).
constexpr int BarId(int step) { return IDC_PROGRESS1 - 1 + step; }
static_assert(BarId(12) == IDC_PROGRESS12, "the bars are numbered in step order");

struct StepContext {
    platform::Dialog* dialog;
    int listId;  // always IDC_LOG
    int barId;   // BarId(step)

    void SetRange(int n) const { dialog->SetRange(barId, 0, n); }
    void SetPos(int p) const { dialog->SetPos(barId, p); }
    void SetStep(int s) const { dialog->SetStep(barId, s); }
    void StepIt() const { dialog->StepIt(barId); }
};

// The context of step `step` on `dialog`: the driver's, and the one tests,
// benches and fuzzers give a step they run alone.
inline StepContext MakeStepContext(platform::Dialog& dialog, int step) {
    return StepContext{&dialog, IDC_LOG, BarId(step)};
}

// printf into a 200-byte line (longer lines are cut at 199 characters) and
// appends it to list `listId` of `owner`.
void StepLog(platform::Dialog* owner, int listId, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// The same through a step's context.
#define STEP_LOG(ctx, ...) StepLog((ctx).dialog, (ctx).listId, __VA_ARGS__)

// For a step whose write to `path` failed with `error` (an errno value):
// logs "  Write failed: <path>: <the system's reason>" and returns `status`,
// so that the player reads why before the driver's error line.
int32_t LogWriteFailed(const StepContext& context, const char* path, int error, int32_t status);

// The same for a read of `path` that failed with `error`: logs "  Read
// failed: <path>: <the system's reason>" and returns `status`, the step's
// code for a file it cannot read to its end.
int32_t LogReadFailed(const StepContext& context, const char* path, int error, int32_t status);

// For a step that cannot open its output `path` for writing (another program
// holds it, it is read-only): logs "  Cannot open for writing: <path>: <the
// system's reason>" and returns `status`.
int32_t LogCannotOpen(const StepContext& context, const char* path, int32_t status);
