#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/posix/prefix.h"
#include "tests/support/scratch.h"

using testsupport::Scratch;

namespace {

std::string Mapped(const Scratch& s, const char* windowsPath) {
    std::optional<std::string> host = platform::posix::HostPath(windowsPath);
    if (!host) return "<none>";
    const std::string drive = s.PrefixDir() + "/dosdevices/c:";
    return host->rfind(drive, 0) == 0 ? "C:" + host->substr(drive.size()) : *host;
}

TEST(HostPath, MatchesExistingComponentsIgnoringCaseAndKeepsNewOnesAsGiven) {
    Scratch s;
    s.MakeDirs("GAMES\\F18\\NCAPE");
    s.Write("GAMES\\F18\\NCAPE\\LANDPAL.PCX", "x");
    struct Case {
        const char* windows;
        const char* host;
    } cases[] = {
        {"C:\\t\\games\\f18\\ncape\\landpal.pcx", "C:/t/GAMES/F18/NCAPE/LANDPAL.PCX"},
        {"c:\\T\\Games\\F18\\ncape\\", "C:/t/GAMES/F18/NCAPE/"},
        {"C:\\t\\games\\f18\\iraq\\iraq.smp", "C:/t/GAMES/F18/iraq/iraq.smp"},
        {"C:/t/games/f18", "C:/t/GAMES/F18"},
        {"C:\\t\\games\\.\\f18\\..\\F18\\ncape", "C:/t/GAMES/F18/NCAPE"},
        {"C:\\..\\..\\t\\games", "C:/t/GAMES"},  // ".." stops at the drive's root
        {"C:\\t\\\\games\\", "C:/t/GAMES/"},
        {"C:\\", "C:"},
        {"Q:\\t\\games", "<none>"},  // no such drive
        {"games\\f18", "<none>"},    // relative
        {"\\\\server\\share", "<none>"},
        {"C:games", "<none>"},
        {"", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Mapped(s, c.windows), c.host) << c.windows;
}

TEST(HostPath, FindsOtherDrivesThroughDosdevices) {
    Scratch s;
    const std::string d = s.PrefixDir() + "/cdrom";
    std::filesystem::create_directories(d + "/JF15");
    std::filesystem::create_symlink(d, s.PrefixDir() + "/dosdevices/d:");
    EXPECT_EQ(*platform::posix::HostPath("D:\\jf15\\iraq.trn"),
              s.PrefixDir() + "/dosdevices/d:/JF15/iraq.trn");
}

}  // namespace
