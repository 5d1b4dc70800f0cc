// Files put in place whole on the host: written under a temporary name in the
// destination's folder, then renamed (or linked, where nothing may be replaced).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::posix {

// Creates a new, empty temporary file in host folder `folder` with `mode`
// (the umask applies) and returns its descriptor, or -1 with errno set.
int CreateTemporaryIn(const std::string& folder, mode_t mode, std::string* path);

// Gives `temporary` the name `destination`. With `replace` false an existing
// destination stays and the call fails with EEXIST. The temporary file is
// gone afterwards either way; errno tells why a call failed.
bool PutInPlace(const std::string& temporary, const std::string& destination, bool replace);

// Removes every temporary file of our form in host folder `folder`, and of
// the earlier form beside each of `ownNames`.
void RemoveTemporaryFilesIn(const std::string& folder,
                            const std::vector<std::string>& ownNames = {});

}  // namespace platform::posix
