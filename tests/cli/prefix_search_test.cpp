// Finding the games in the prefixes of game launchers when ~/.wine lacks them:
// a fake home with a few launchers' layouts, and the programs run on it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/prefixes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

using clitest::MakePrefix;
using testsupport::Outcome;
using testsupport::RunProgram;
namespace fs = std::filesystem;

namespace {

// What follows a missing prefix's message: the two ways to the right one.
constexpr const char* kNamePrefix =
    "Name the Wine prefix that holds the games with --prefix FOLDER; 'zrv-iraq --find-prefixes'\n"
    "lists the prefixes that hold JF18 or JF15.\n";

std::string Slurp(const fs::path& path) { return testsupport::ReadText(path.string()); }

class FakeHome : public ::testing::Test {
protected:
    // Lutris (a name to quote), Bottles from Flathub, Steam reached twice
    // through its usual link, and a PlayOnLinux prefix without the games.
    void Launchers() {
        MakePrefix(lutris(), false, true, true);
        MakePrefix(bottle(), false, false, true);
        MakePrefix(steam(), true, true, false);
        fs::create_directories(home_ / ".steam");
        fs::create_directory_symlink(home_ / ".local/share/Steam", home_ / ".steam/steam");
        MakePrefix(home_ / ".PlayOnLinux/wineprefix/Other", false, false, false);
        fs::create_directories(home_ / ".cxoffice/not-a-prefix");
    }
    fs::path lutris() const { return home_ / "Games/jane's fa18"; }
    fs::path bottle() const {
        return home_ / ".var/app/com.usebottles.bottles/data/bottles/bottles/JF15";
    }
    fs::path steam() const { return home_ / ".local/share/Steam/steamapps/compatdata/2200/pfx"; }

    Outcome Run(const std::string& program, const std::vector<std::string>& args) const {
        testsupport::RunOptions options;
        options.env = {"HOME=" + home_.string(), "WINEPREFIX", "XDG_DATA_HOME"};
        return RunProgram(program, args, options);
    }

    const testsupport::TempDir homeDir_{"home"};
    const fs::path home_ = homeDir_.Path();
};

TEST_F(FakeHome, TheProgramsNameWhatTheyFoundAndRunNothing) {
    Launchers();
    const std::string before = Slurp(lutris() / "system.reg");
    const std::string found = "found JF18 and JF15 in " + lutris().string() + "; JF15 in " +
                              bottle().string() + "; JF18 in " + steam().string();

    const Outcome converter = Run("zrv-iraq", {});
    EXPECT_EQ(converter.status, 2);
    EXPECT_EQ(converter.out, "");
    EXPECT_EQ(converter.err,
              "zrv-iraq: " + home_.string() + "/.wine does not hold JF18 and JF15; " + found +
                  "; run again with --prefix '" + home_.string() + "/Games/jane'\\''s fa18'\n");

    // The swapper needs JF18 only: two prefixes would do, and it takes neither.
    const Outcome swapper = Run("quintrel", {"iraq"});
    EXPECT_EQ(swapper.status, 2);
    EXPECT_EQ(swapper.err, "quintrel: " + home_.string() + "/.wine does not hold JF18; " + found +
                               "; run again with --prefix and one of them\n");
    EXPECT_EQ(Slurp(lutris() / "system.reg"), before);
    EXPECT_FALSE(fs::exists(lutris() / "drive_c/Games"));

    const Outcome list = Run("zrv-iraq", {"--find-prefixes"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "JF18 and JF15 in " + lutris().string() + "\nJF15 in " + bottle().string() +
                            "\nJF18 in " + steam().string() + "\n");
}

// The prefix a run is given is read the same way: a FIFO there is no registry.
TEST_F(FakeHome, AFifoAsTheGivenPrefixsRegistryIsNoPrefix) {
    fs::create_directories(home_ / ".wine/drive_c");
    fs::create_directories(home_ / ".wine/dosdevices");
    fs::create_directory_symlink("../drive_c", home_ / ".wine/dosdevices/c:");
    ASSERT_EQ(::mkfifo((home_ / ".wine/system.reg").c_str(), 0600), 0);
    testsupport::RunOptions options;
    options.env = {"HOME=" + home_.string(), "WINEPREFIX", "XDG_DATA_HOME"};
    options.wrapper = {"timeout", "30"};
    for (const char* program : {"zrv-iraq", "quintrel"}) {
        const Outcome run =
            testsupport::RunProgram(program, {"-p", (home_ / ".wine").string()}, options);
        EXPECT_EQ(run.status, 2) << program << ": " << run.err;
    }
}

TEST_F(FakeHome, SteamLibrariesOnOtherDisksAreSearched) {
    // Steam's own library, one on another disk (a name with a space and a
    // quote, escaped as Steam writes it) and one whose disk is not mounted.
    const testsupport::TempDir diskDir{"disk"};
    const fs::path disk = fs::path(diskDir.Path()) / "Steam \"Library\"";
    const fs::path root = home_ / ".local/share/Steam";
    MakePrefix(steam(), false, true, false);
    MakePrefix(disk / "steamapps/compatdata/2300/pfx", true, true, true);
    MakePrefix(disk / "steamapps/compatdata/2400/pfx", false, false, false);
    std::string escaped;
    for (char c : disk.string())
        escaped += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    std::ofstream(root / "steamapps/libraryfolders.vdf")
        << "\"libraryfolders\"\n{\n\t\"contentstatsid\"\t\t\"-123\"\n"
        << "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" << root.string() << "\"\n"
        << "\t\t\"apps\"\n\t\t{\n\t\t\t\"2200\"\t\t\"1024\"\n\t\t}\n\t}\n"
        << "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" << escaped << "\"\n\t\t\"label\"\t\t\"\"\n\t}\n"
        << "\t\"2\"\n\t{\n\t\t\"path\"\t\t\"/media/unplugged/SteamLibrary\"\n\t}\n}\n";

    const Outcome list = Run("zrv-iraq", {"--find-prefixes"});
    EXPECT_EQ(list.status, 0) << list.err;
    const fs::path other = disk / "steamapps/compatdata/2300/pfx";
    EXPECT_EQ(list.out,
              "JF18 in " + steam().string() + "\nJF18 and JF15 in " + other.string() + "\n");

    const Outcome converter = Run("zrv-iraq", {});
    EXPECT_EQ(converter.status, 2);
    EXPECT_NE(converter.err.find("; run again with --prefix '" + other.string() + "'\n"),
              std::string::npos)
        << converter.err;
}

TEST_F(FakeHome, AWinePrefixGivenOrAtHomeIsUsedWithoutSearching) {
    Launchers();
    // A named prefix is taken as it is, games or not.
    const Outcome named = Run("zrv-iraq", {"--prefix", bottle().string()});
    EXPECT_EQ(named.status, 1);
    EXPECT_NE(named.out.find("Error in GetRegistryInfo  -101"), std::string::npos) << named.out;

    MakePrefix(home_ / ".wine", true, true, true);
    const Outcome atHome = Run("zrv-iraq", {});
    EXPECT_EQ(atHome.err.find("found"), std::string::npos) << atHome.err;
    EXPECT_EQ(atHome.out.rfind("Hello, from Zorvane\n", 0), 0u) << atHome.out;
    const Outcome list = Run("zrv-iraq", {"--find-prefixes"});
    EXPECT_EQ(list.out.rfind("JF18 and JF15 in " + home_.string() + "/.wine\n", 0), 0u) << list.out;
}

// What is no regular file in a registry's or a Steam list's place is passed
// over, however it reads: a FIFO nobody writes to, an endless device.
TEST_F(FakeHome, AFifoOrADeviceInAFilesPlaceIsPassedOver) {
    Launchers();
    fs::create_directories(home_ / "Games/x");
    ASSERT_EQ(::mkfifo((home_ / "Games/x/system.reg").c_str(), 0600), 0);
    fs::create_directories(home_ / ".wine");
    ASSERT_EQ(::mkfifo((home_ / ".wine/system.reg").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", home_ / ".local/share/Steam/steamapps/libraryfolders.vdf");

    testsupport::RunOptions options;
    options.env = {"HOME=" + home_.string(), "WINEPREFIX", "XDG_DATA_HOME"};
    options.wrapper = {"timeout", "30"};
    const Outcome list = testsupport::RunProgram("zrv-iraq", {"--find-prefixes"}, options);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "JF18 and JF15 in " + lutris().string() + "\nJF15 in " + bottle().string() +
                            "\nJF18 in " + steam().string() + "\n");
}

TEST_F(FakeHome, NothingFoundKeepsTheMessageAboutWineHome) {
    MakePrefix(home_ / ".PlayOnLinux/wineprefix/Other", false, false, false);
    const Outcome run = Run("quintrel", {"iraq"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "quintrel: no Wine prefix at " + home_.string() +
                           "/.wine (the folder does not exist)\n" + kNamePrefix);
    const Outcome list = Run("zrv-iraq", {"--find-prefixes"});
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.out, "");
    EXPECT_NE(list.err.find("no Wine prefix holds JF18 or JF15"), std::string::npos);
}

// Each program, the prefix named or not: a folder that is not there is
// followed by the next steps; a folder that is no prefix is not.
TEST_F(FakeHome, AMissingPrefixNamesTheOptionsThatFindTheRightOne) {
    const std::string gone = (home_ / "no such prefix").string();
    fs::create_directories(home_ / "empty");
    const std::string empty = (home_ / "empty").string();
    const struct {
        const char* program;
        std::vector<std::string> args;
        std::string message;
        bool nextSteps;
    } cases[] = {
        {"zrv-iraq",
         {},
         "no Wine prefix at " + home_.string() + "/.wine (the folder does not exist)",
         true},
        {"zrv-iraq",
         {"--prefix", gone},
         "no Wine prefix at " + gone + " (the folder does not exist)",
         true},
        {"quintrel",
         {"--prefix", gone, "ncape"},
         "no Wine prefix at " + gone + " (the folder does not exist)",
         true},
        {"quintrel",
         {"--prefix", empty, "ncape"},
         empty + " is not a Wine prefix: it has no system.reg",
         false},
    };
    for (const auto& c : cases) {
        const Outcome run = Run(c.program, c.args);
        EXPECT_EQ(run.status, 2) << c.program;
        EXPECT_EQ(run.err, std::string(c.program) + ": " + c.message + "\n" +
                               (c.nextSteps ? kNamePrefix : ""));
    }
}

}  // namespace
