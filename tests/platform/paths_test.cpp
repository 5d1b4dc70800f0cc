#include <unistd.h>

#include <filesystem>
#include <fstream>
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

// Host names are UTF-8 as Wine makes them, whatever the code page of the
// ANSI path; case is ignored for non-ASCII letters too.
TEST(HostPath, TurnsAnsiNamesIntoUtf8AndFoldsNonAsciiCase) {
    Scratch s;
    s.MakeDirs("J\xc3\x84GER F18");                  // "JÄGER F18" on disk
    s.MakeDirs("\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b");  // "Игры"
    EXPECT_EQ(Mapped(s, "C:\\t\\J\xe4ger F18\\ncape\\"), "C:/t/J\xc3\x84GER F18/ncape/");
    EXPECT_EQ(Mapped(s, "C:\\t\\Caf\xe9\\"), "C:/t/Caf\xc3\xa9/");  // a new name, as given
    // In code page 1252 the same bytes are Latin letters: no match, a new name.
    EXPECT_EQ(Mapped(s, "C:\\t\\\xc8\xe3\xf0\xfb"), "C:/t/\xc3\x88\xc3\xa3\xc3\xb0\xc3\xbb");

    std::ofstream(s.SystemReg(), std::ios::app)
        << "\n[System\\\\CurrentControlSet\\\\Control\\\\Nls\\\\CodePage] 1700000000\n"
           "\"ACP\"=\"1251\"\n";
    std::string error;
    ASSERT_TRUE(platform::posix::UsePrefix(s.PrefixDir(), &error)) << error;
    // "ИГРЫ" in code page 1251 finds "Игры".
    EXPECT_EQ(Mapped(s, "C:\\t\\\xc8\xc3\xd0\xdb\\JF18"),
              "C:/t/\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b/JF18");
    EXPECT_EQ(Mapped(s, "C:\\t\\\x98"), "<none>");  // a byte code page 1251 does not define
}

// A prefix Wine itself would not run in is refused before anything is
// read or written: another user's, or one whose drive C: leads nowhere.
TEST(UsePrefix, RefusesAnotherUsersPrefixAndABrokenDriveC) {
    struct Case {
        const char* label;
        void (*breakIt)(const std::string& prefix);
        const char* says;
    } cases[] = {
        {"danglingLink",
         [](const std::string& p) {
             std::filesystem::remove(p + "/dosdevices/c:");
             std::filesystem::create_symlink("../gone", p + "/dosdevices/c:");
         },
         "does not exist"},
        {"loop",
         [](const std::string& p) {
             std::filesystem::remove(p + "/dosdevices/c:");
             std::filesystem::create_symlink("c:", p + "/dosdevices/c:");
         },
         "loop"},
        {"plainFile",
         [](const std::string& p) {
             std::filesystem::remove(p + "/dosdevices/c:");
             std::ofstream(p + "/dosdevices/c:") << "x";
         },
         "not a folder"},
        {"folderOfAnother",
         [](const std::string& p) { EXPECT_EQ(::chown(p.c_str(), 65534, 65534), 0); },
         "is not owned by you"},
        {"systemRegOfAnother",
         [](const std::string& p) {
             EXPECT_EQ(::chown((p + "/system.reg").c_str(), 65534, 65534), 0);
         },
         "system.reg' is not owned by you"},
    };
    for (const Case& c : cases) {
        if (std::string(c.label).find("Another") != std::string::npos && ::getuid() != 0) {
            std::printf("%s: needs root to give a file away\n", c.label);
            continue;
        }
        Scratch s;
        c.breakIt(s.PrefixDir());
        std::string error;
        EXPECT_FALSE(platform::posix::UsePrefix(s.PrefixDir(), &error)) << c.label;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.label << ": " << error;
        // Nothing of the old prefix is reached through the new one.
        EXPECT_FALSE(platform::posix::HostPath("C:\\t\\x")) << c.label;
    }
}

}  // namespace
