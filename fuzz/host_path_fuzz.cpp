// Windows paths from registry values and folder listings: the mapping into the
// prefix must stay inside the drive and never hand back "." or "..".
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/posix/prefix.h"

namespace {
std::string MakePrefix() {
    char dir[] = "/tmp/zrv-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    const std::string p = dir;
    std::filesystem::create_directories(p + "/drive_c/Games/F18/NCAPE");
    std::filesystem::create_directories(p + "/dosdevices");
    std::filesystem::create_symlink("../drive_c", p + "/dosdevices/c:");
    FILE* f = std::fopen((p + "/system.reg").c_str(), "wb");
    std::fputs("WINE REGISTRY Version 2\n#arch=win32\n", f);
    std::fclose(f);
    std::string error;
    if (!platform::posix::UsePrefix(p, &error)) std::abort();
    return p;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string prefix = MakePrefix();
    const std::string path(reinterpret_cast<const char*>(data), size);
    if (path.find('\0') != std::string::npos) return 0;
    std::optional<std::string> host = platform::posix::HostPath(path.c_str());
    if (!host) return 0;
    const std::string root = prefix + "/dosdevices/" + static_cast<char>(std::tolower(path[0])) + ":";
    if (host->compare(0, root.size(), root) != 0) std::abort();
    const std::string rest = host->substr(root.size()) + "/";
    if (rest.find("/../") != std::string::npos || rest.find("/./") != std::string::npos) std::abort();
    return 0;
}
