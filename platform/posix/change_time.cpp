/*
 * Maps a Windows path to its host file and gives the inode's change time in nanoseconds, 0 on
 * failure.
 */
#include "platform/change_time.h"

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/posix/prefix.h"

namespace platform {

int64_t ChangeTime(const char* path) {
    const std::optional<std::string> host = posix::HostPath(path);
    struct stat st;
    // With lstat a symbolic link reports its own time, not its target's.
    if (!host || ::lstat(host->c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

}  // namespace platform
