/*
 * Sets the dialog's buttons for a run, then calls each step with its own context. The first
 * nonzero status is shown, logged and handed back to the caller unchanged.
 */
#include "converter/shell/Driver.h"

#include <string>

int32_t RunDriver(platform::Dialog& dialog, const DriverStep* steps, std::size_t count) {
    dialog.EnableControl(kIdOk, true);
    dialog.EnableControl(kIdCancel, false);
    dialog.EnableControl(kIdInstall, false);
    StepLog(&dialog, kLogListId, "Hello, from Zorvane");
    StepLog(&dialog, kLogListId, "Converting JF15 Iraq theatre to JF18");

    for (std::size_t i = 0; i < count; ++i) {
        const DriverStep& step = steps[i];
        // The bar follows the step's own number, not its index in the table: number 9 at index 8
        // gets 1000 + 9 = 1009.
        const StepContext context{&dialog, kLogListId, kFirstBarId + step.number};
        const int32_t status = step.run(context);
        if (status != 0) {
            const std::string message = std::string("Error in ") + step.name;
            dialog.ShowMessage(message.c_str());
            StepLog(&dialog, kLogListId, "Error in %s  %d", step.name, static_cast<int>(status));
            return status;
        }
    }
    dialog.ShowMessage("Please run the Quintrel to complete the update");
    return 0;
}
