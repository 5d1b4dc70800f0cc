/*
 * Formats a log line on the stack and passes it to the dialog.
 */
#include <cstdarg>
#include <cstdio>

#include "converter/shell/StepContext.h"

void StepLog(platform::Dialog* owner, int listId, const char* format, ...) {
    char line[kLogLineSize];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // After a failed format the buffer cannot be relied on, so an empty line is logged.
    if (n < 0) line[0] = '\0';
    owner->AddLine(listId, line);
}
