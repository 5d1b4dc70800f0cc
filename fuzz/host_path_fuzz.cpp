// Windows paths from registry values and folder listings: the mapping into the
// prefix must stay inside the drive and never hand back "." or "..".
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_prefix.h"
#include "platform/posix/prefix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string prefix = MakeFuzzPrefix();
    const std::string path(reinterpret_cast<const char*>(data), size);
    if (path.find('\0') != std::string::npos) return 0;
    std::optional<std::string> host = platform::posix::HostPath(path.c_str());
    if (!host) return 0;
    const std::string root =
        prefix + "/dosdevices/" + static_cast<char>(std::tolower(path[0])) + ":";
    if (host->compare(0, root.size(), root) != 0) std::abort();
    const std::string rest = host->substr(root.size()) + "/";
    if (rest.find("/../") != std::string::npos || rest.find("/./") != std::string::npos)
        std::abort();
    return 0;
}
