// What every converter step receives first: the owner dialog, the log list and
// its own progress bar, plus the log operation and the bar convention.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dialog.h"

constexpr int kLogListId = 1014;
constexpr int kFirstBarId = 1000;  // Step n has bar kFirstBarId + n
constexpr std::size_t kLogLineSize = 200;

struct StepContext {
    platform::Dialog* dialog;
    int listId;  // always kLogListId
    int barId;   // 1001 .. 1012

    void SetRange(int n) const { dialog->SetRange(barId, 0, n); }
    void SetPos(int p) const { dialog->SetPos(barId, p); }
    void SetStep(int s) const { dialog->SetStep(barId, s); }
    void StepIt() const { dialog->StepIt(barId); }
};

// printf into a 200-byte line (longer lines are cut at 199 characters) and
// appends it to list `listId` of `owner`.
void StepLog(platform::Dialog* owner, int listId, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// The same through a step's context.
#define STEP_LOG(ctx, ...) StepLog((ctx).dialog, (ctx).listId, __VA_ARGS__)
