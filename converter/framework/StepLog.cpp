/*
 * Formats step messages into one bounded line for the dialog's list; the failure helpers log
 * through it and return the caller's status unchanged.
 */
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "converter/framework/StepContext.h"
#include "platform/files.h"

void StepLog(platform::Dialog* owner, int listId, const char* format, ...) {
    char line[kLogLineSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // A negative count means formatting failed, so an empty line is added.
    if (n < 0) line[0] = '\0';
    owner->AddLine(listId, line);
}

int32_t LogWriteFailed(const StepContext& context, const char* path, int error, int32_t status) {
    // An error of 0 names no cause, so EIO replaces it.
    STEP_LOG(context, "  Write failed: %s: %s", path,
             platform::ErrorText(error != 0 ? error : EIO).c_str());
    return status;
}

int32_t LogCannotOpen(const StepContext& context, const char* path, int32_t status) {
    // Takes no error argument, so call it directly after the failed open.
    STEP_LOG(context, "  Cannot open for writing: %s: %s", path, platform::LastErrorText().c_str());
    return status;
}

int32_t LogReadFailed(const StepContext& context, const char* path, int error, int32_t status) {
    STEP_LOG(context, "  Read failed: %s: %s", path,
             platform::ErrorText(error != 0 ? error : EIO).c_str());
    return status;
}
