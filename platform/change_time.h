// When a file last changed as the system keeps it: its status change time,
// moved on by any write, change of attributes or rename, and which no program
// can set back. A file whose change time is before another's has not been
// touched since that other one was written.
#pragma once

#include <cstdint>

namespace platform {

// Nanoseconds since an epoch of the system's; 0 when it is not known (no
// such file, or a file system that keeps none). A link is not followed.
int64_t ChangeTime(const char* path);

}  // namespace platform
