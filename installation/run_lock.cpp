/*
 * Words a failed lock for the player, with one text for a busy folder and another for the rest.
 */
#include "installation/run_lock.h"

#include "installation/program_names.h"
#include "platform/files.h"

namespace installation {

std::string RunLockMessage(platform::RunLock::Result result, const char* installDirectory) {
    const std::string folder = installDirectory;
    if (result == platform::RunLock::Result::Busy)
        return std::string("Another run of ") + Programs().converter + " or " + Programs().swapper +
               " is changing " + folder + "; nothing was changed. Try again when it has finished.";
    // Results other than Busy land here. Folder and lock name are joined bare, so
    // `installDirectory` must end in a backslash.
    return "Cannot lock " + folder + kRunLockName + ": " + platform::LastErrorText() +
           "; nothing was changed.";
}

}  // namespace installation
