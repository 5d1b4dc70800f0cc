/*
 * Each step runs with a new context tied to its own progress bar, and its status alone decides
 * whether the loop goes on. A nonzero status becomes a message box, a log line and the return
 * value; what earlier steps did is not rolled back here.
 */
#include "converter/framework/Driver.h"

#include <string>

int32_t RunDriver(platform::Dialog& dialog, const DriverStep* steps, std::size_t count,
                  platform::RunLock* lock) {
    // The lock is optional, so both exits release it through this null check.
    const auto release = [lock] {
        if (lock != nullptr) lock->Release();
    };
    dialog.EnableControl(IDOK, true);
    dialog.EnableControl(IDCANCEL, false);
    dialog.EnableControl(IDC_INSTALL, false);
    StepLog(&dialog, IDC_LOG, "Hello, from Zorvane");
    StepLog(&dialog, IDC_LOG, "Converting JF15 Iraq theatre to JF18");

    for (std::size_t i = 0; i < count; ++i) {
        const DriverStep& step = steps[i];
        const StepContext context = MakeStepContext(dialog, step.number);
        const int32_t status = step.run(context);
        if (status != 0) {
            const std::string message = std::string("Error in ") + step.name;
            release();
            dialog.ShowMessage(message.c_str(), platform::MessageKind::Error);
            StepLog(&dialog, IDC_LOG, "Error in %s  %d", step.name, static_cast<int>(status));
            return status;
        }
    }
    release();
    dialog.ShowMessage("Please run the Quintrel to complete the update",
                       platform::MessageKind::Information);
    return 0;
}
