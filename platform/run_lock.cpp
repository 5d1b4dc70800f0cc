#include "platform/run_lock.h"

#include "platform/files.h"

namespace platform {

std::string RunLockMessage(RunLock::Result result, const char* installDirectory) {
    const std::string folder = installDirectory;
    if (result == RunLock::Result::Busy)
        return "Another run of ZRV_Iraq or Quintrel is changing " + folder +
               "; nothing was changed. Try again when it has finished.";
    return "Cannot lock " + folder + kRunLockName + ": " + LastErrorText() +
           "; nothing was changed.";
}

}  // namespace platform
