#include "installation/run_lock.h"

#include "installation/program_names.h"
#include "platform/files.h"

namespace installation {

std::string RunLockMessage(platform::RunLock::Result result, const char* installDirectory) {
    // The path on a line of its own: a box that breaks lines at its width
    // would cut it at a backslash.
    const std::string folder = installDirectory;
    if (result == platform::RunLock::Result::Busy)
        return std::string("Another run of ") + Programs().converter + " or " + Programs().swapper +
               " is changing\n" + folder + "\nNothing was changed. Try again when it has finished.";
    return "Cannot lock\n" + folder + kRunLockName + "\n" + platform::LastErrorText() +
           "; nothing was changed.";
}

}  // namespace installation
