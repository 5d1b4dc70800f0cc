/*
 * Checks the steps around the conversion proper: reading both games' WorldPath from the registry,
 * making the new theatre's folders, the closing steps and the clean-up before a run. Step 1 fills
 * the global RegistryInfo, and step 2 takes its folders from there and sets NewWorldPath; the step
 * 2 tests fill RegistryInfo by hand, so they do not depend on step 1. Because these globals last
 * from test to test, the tests of both steps call ResetConverterState first. Files and registry
 * values are set up through a Scratch object, and a recording dialog keeps the log lines and bar
 * positions that are compared with the expected ones.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "converter/framework/Driver.h"
#include "converter/install/InstallSteps.h"
#include "converter/install/PrepareRun.h"
#include "converter/install/RegistryInfo.h"
#include "platform/registry.h"
#include "platform/run_lock.h"
#include "tests/support/host_link.h"
#include "tests/support/recording_dialog.h"
#include "tests/support/scratch.h"
#include "tests/support/unicode_value.h"

using testsupport::Scratch;

namespace {

using Lines = std::vector<std::string>;

// Fixture for step 1. The registry values must be set before Run, which reads them and fills
// RegistryInfo.
struct Step1 : ::testing::Test {
    void SetUp() override { ResetConverterState(); }
    int32_t Run() { return GetRegistryInfo(MakeStepContext(dialog, 1)); }
    testsupport::RecordingDialog dialog;
};

// One WorldPath as the registry holds it, with the installation directory and the theatre path
// that step 1 must derive from it.
struct PathCase {
    const char* label;
    std::string worldPath;
    const char* f18Path;
    const char* f18WorldPath;
};

class Step1Paths : public Step1, public ::testing::WithParamInterface<PathCase> {};

// The last folder of JF18's WorldPath is taken off, whatever its name, and "ncape\" is put behind
// the rest. So "C:\Games\F18\iraq\" gives F18Path "C:\Games\F18\" and F18WorldPath
// "C:\Games\F18\ncape\", the same as when ncape itself is active.
TEST_P(Step1Paths, TakesTheInstallDirectoryFromWhicheverTheatreIsActive) {
    const PathCase& c = GetParam();
    Scratch s;
    s.SetValue(kF18Key, "WorldPath", c.worldPath);
    s.SetValue(kF15Key, "WorldPath", "C:\\JF15\\iraq\\");
    ASSERT_EQ(Run(), 0);
    EXPECT_STREQ(RegistryInfo.F18Path, c.f18Path);
    EXPECT_STREQ(RegistryInfo.F18WorldPath, c.f18WorldPath);
    EXPECT_EQ(dialog.Lines(),
              (Lines{"Step 1: Get registry info", std::string("  F18Path ") + c.f18Path,
                     std::string("  F18WorldPath ") + c.f18WorldPath, "  F18Name ncape",
                     "  F15WorldPath C:\\JF15\\iraq\\", "  F15Name iraq", "Step 1 complete"}));
    EXPECT_EQ(dialog.Bar(BarId(1)).high, 40);
    EXPECT_EQ(dialog.Bar(BarId(1)).pos, 40);
}

// The path cases cover both theatres with and without the trailing backslash, and an installation
// directly in the drive's root, where F18Path shrinks to "C:\".
INSTANTIATE_TEST_SUITE_P(Cases, Step1Paths,
                         ::testing::Values(PathCase{"ownTheatre", "C:\\Games\\F18\\ncape\\",
                                                    "C:\\Games\\F18\\", "C:\\Games\\F18\\ncape\\"},
                                           PathCase{"afterSwap", "C:\\Games\\F18\\iraq\\",
                                                    "C:\\Games\\F18\\", "C:\\Games\\F18\\ncape\\"},
                                           // Without its backslash the theatre's name
                                           // still goes, and only it.
                                           PathCase{"noTrailingBackslash", "C:\\Games\\F18\\ncape",
                                                    "C:\\Games\\F18\\", "C:\\Games\\F18\\ncape\\"},
                                           PathCase{"afterSwapNoBackslash", "C:\\Games\\F18\\iraq",
                                                    "C:\\Games\\F18\\", "C:\\Games\\F18\\ncape\\"},
                                           PathCase{"driveRoot", "C:\\ncape\\", "C:\\",
                                                    "C:\\ncape\\"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Both paths have the greatest accepted length at once, so neither may take room from the other.
// The sums are 3 + 185 + 11 and 3 + 195 + 1, both 199.
TEST_F(Step1, ReadsWorldPathsOfUpTo199CharactersWhateverTheOther) {
    Scratch s;
    const std::string f18 = "C:\\" + std::string(185, 'a') + "\\F18\\ncape\\";  // 199
    const std::string f15 = "C:\\" + std::string(195, 'b') + "\\";              // 199
    ASSERT_EQ(f18.size(), 199u);
    ASSERT_EQ(f15.size(), 199u);
    s.SetValue(kF18Key, "WorldPath", f18);
    s.SetValue(kF15Key, "WorldPath", f15);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(std::string(RegistryInfo.F15WorldPath), f15);
    EXPECT_EQ(std::string(RegistryInfo.F18WorldPath), f18);
    // A log line that embeds a long path is cut at 199 characters.
    EXPECT_EQ(dialog.Lines()[4].size(), 199u);
}

// One broken registry set-up and its expected outcome. The flags say whether a game's key exists
// at all, which is a different failure from a key without a WorldPath; pos is where the bar must
// stand when the step gives up.
struct FailCase {
    const char* label;
    bool f18Key;
    std::string f18Value;  // written as WorldPath as it stands; "" = no WorldPath
    bool f15Key;
    std::string f15Value;  // as f18Value
    int32_t code;
    Lines lines;
    int pos;
};

class Step1Failures : public Step1, public ::testing::WithParamInterface<FailCase> {};

// The bar's position tells how far the step came: 0 when JF18's key does not open, 10 when its
// value cannot be read, 20 when JF15 is not found, and 30 when JF18's path has no installation
// directory to split off. Both games are therefore read before the path is taken apart.
TEST_P(Step1Failures, ReturnTheirCodeWithTheBarWhereItStopped) {
    const FailCase& c = GetParam();
    Scratch s;
    // A key without WorldPath holds another value, so that the key exists.
    const auto set = [&s](const char* key, const std::string& worldPath) {
        if (worldPath.empty())
            s.SetValue(key, "Other", "x");
        else
            s.SetValue(key, "WorldPath", worldPath);
    };
    // A key whose flag is false is not written at all, so the step finds no such key.
    if (c.f18Key) set(kF18Key, c.f18Value);
    if (c.f15Key) set(kF15Key, c.f15Value);
    EXPECT_EQ(Run(), c.code);
    EXPECT_EQ(dialog.Lines(), c.lines);
    EXPECT_EQ(dialog.Bar(BarId(1)).pos, c.pos);
}

// Valid values for the game that a case does not break, so that the failure comes only from the
// other one.
const std::string kF18 = "C:\\Games\\F18\\ncape\\";
const std::string kF15 = "C:\\JF15\\iraq\\";
// The lengths sit outside the accepted range: 200 characters is one more than step 1 reads.
// "ncape" has no backslash, and in "C:ncape\" the only one is the last, so no installation
// directory can be split off. JF15's failures share one code and one log line whether the key, the
// value or a short enough value is missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Step1Failures,
    ::testing::Values(
        FailCase{
            "noF18Key", false, "", true, kF15, kF18KeyCannotOpen, {"Step 1: Get registry info"}, 0},
        FailCase{"noF18Value",
                 true,
                 "",
                 true,
                 kF15,
                 kF18WorldPathUnreadable,
                 {"Step 1: Get registry info"},
                 10},
        FailCase{"f18Value200",
                 true,
                 std::string(200, 'c'),
                 true,
                 kF15,
                 kF18WorldPathUnreadable,
                 {"Step 1: Get registry info"},
                 10},
        FailCase{"f18NoBackslash",
                 true,
                 "ncape",
                 true,
                 kF15,
                 kF18WorldPathUnreadable,
                 {"Step 1: Get registry info"},
                 30},
        FailCase{"f18OneBackslash",
                 true,
                 "C:ncape\\",
                 true,
                 kF15,
                 kF18WorldPathUnreadable,
                 {"Step 1: Get registry info"},
                 30},
        FailCase{"noF15Key",
                 true,
                 kF18,
                 false,
                 "",
                 kF15NotFound,
                 {"Step 1: Get registry info", "  No F15 installation found..."},
                 20},
        FailCase{"noF15Value",
                 true,
                 kF18,
                 true,
                 "",
                 kF15NotFound,
                 {"Step 1: Get registry info", "  No F15 installation found..."},
                 20},
        FailCase{"f15Value1000",
                 true,
                 kF18,
                 true,
                 std::string(1000, 'd'),
                 kF15NotFound,
                 {"Step 1: Get registry info", "  No F15 installation found..."},
                 20}),
    [](const auto& info) { return std::string(info.param.label); });

// A WorldPath with letters the ANSI code page (1252 here) lacks would be
// read with '?' in their place: either game's fails the step with a line
// that says why, and JF15 is not reported missing.
TEST_F(Step1, AWorldPathTheCodePageCannotHoldFailsWithItsReason) {
    // Other code pages, such as 1251, do have these Cyrillic letters, and there the read would
    // succeed.
    if (platform::AnsiCodePage() != 1252) GTEST_SKIP() << "the cases are for code page 1252";
    // The same path in two spellings, wide characters here and escaped text below, both handed to
    // SetUnicodeValue. A change to one needs the same change in the other.
    const std::wstring cyrillic = L"C:\\\u0418\u0433\u0440\u044b\\";
    const std::string escaped = "C:\\\\\\x418\\x433\\x440\\x44b\\\\";
    for (const char* game : {"JF18", "JF15"}) {
        SCOPED_TRACE(game);
        // Each pass starts from empty state and an empty log; otherwise the second game's check
        // would see the first game's line.
        ResetConverterState();
        dialog.events.clear();
        Scratch s;
        const bool f18 = std::string(game) == "JF18";
        s.SetValue(kF18Key, "WorldPath", "C:\\JF18\\ncape\\");
        s.SetValue(kF15Key, "WorldPath", "C:\\JF15\\iraq\\");
        // Replaces one of the two good values just set, so that only the game under test has an
        // unreadable path.
        testsupport::SetUnicodeValue(s, f18 ? kF18Key : kF15Key, "WorldPath",
                                     cyrillic + (f18 ? L"JF18\\ncape\\" : L"JF15\\iraq\\"),
                                     escaped + (f18 ? "JF18\\\\ncape\\\\" : "JF15\\\\iraq\\\\"));
        // JF15's case returns the same code as a missing JF15, so the log has to tell them apart:
        // the comparison of all lines proves that "No F15 installation found..." is not there.
        EXPECT_EQ(Run(), f18 ? kF18WorldPathUnreadable : kF15NotFound);
        EXPECT_EQ(dialog.Lines(),
                  (Lines{"Step 1: Get registry info",
                         "  " + std::string(game) +
                             "'s WorldPath holds characters that the ANSI code page 1252 "
                             "cannot hold"}));
    }
}

// The value itself can be read, as 196 + 2 = 198 characters. Only the path composed from it is too
// long: 196 + 6 = 202 is over the limit of 199.
TEST(Step1Compose, NcapeThatNoLongerFitsIsAnUnreadableWorldPath) {
    ResetConverterState();
    Scratch s;
    // 196 characters of installation directory leave no room for "ncape\".
    const std::string install = "C:\\" + std::string(192, 'e') + "\\";
    s.SetValue(kF18Key, "WorldPath", install + "x\\");
    s.SetValue(kF15Key, "WorldPath", "C:\\JF15\\iraq\\");
    testsupport::RecordingDialog dialog;
    EXPECT_EQ(GetRegistryInfo(MakeStepContext(dialog, 1)), kF18WorldPathUnreadable);
}

// The second pass finds the folders already there and must succeed with the same lines, bar and
// NewWorldPath. The mission folder lies beside the theatre folder, the plugin folder inside it.
TEST(Step2, MakesTheThreeDirectoriesAndCanRunAgain) {
    ResetConverterState();
    Scratch s;
    s.MakeDirs("F18");
    // Stands in for step 1. F18Path has to end in a backslash, as step 2 puts the folder names
    // behind it.
    platform::JoinPath(RegistryInfo.F18Path, {s.Root().c_str(), "F18\\"});
    for (int run = 0; run < 2; ++run) {
        testsupport::RecordingDialog dialog;
        EXPECT_EQ(CreateIraqDirs(MakeStepContext(dialog, 2)), 0);
        EXPECT_EQ(dialog.Lines(),
                  (Lines{"Step 2: Creating Iraq Directory in JF18 directory", "Step 2 complete"}));
        EXPECT_EQ(dialog.Bar(BarId(2)).high, 30);
        EXPECT_EQ(dialog.Bar(BarId(2)).pos, 30);
        EXPECT_EQ(std::string(NewWorldPath), s.Win("F18\\iraq\\"));
        EXPECT_TRUE(s.Exists("F18\\iraqMission"));
        EXPECT_TRUE(s.Exists("F18\\iraq\\plugin"));
    }
}

// The record of what the run changes goes beside the run lock before the
// first folder is made: where its path does not fit, nothing is made.
TEST(Step2, PathsThatDoNotFitAreNotMadeAndNothingOverflows) {
    ResetConverterState();
    Scratch s;
    // Room for "iraq\" (the theatre) but not for "iraqMission\", "iraq\plugin\" or the
    // record beside the lock.
    const std::string deep = std::string(189 - s.Root().size(), 'p');
    s.MakeDirs(deep);
    platform::JoinPath(RegistryInfo.F18Path, {s.Root().c_str(), deep.c_str(), "\\"});
    testsupport::RecordingDialog dialog;
    // The code is the record's and not a folder's, which shows that the record is dealt with
    // first.
    EXPECT_EQ(CreateIraqDirs(MakeStepContext(dialog, 2)), kRecordNotWritten);
    EXPECT_FALSE(s.Exists(deep + "\\iraq"));
    EXPECT_FALSE(s.Exists(deep + "\\iraqMission"));
    EXPECT_EQ(dialog.Lines(), (Lines{"Step 2: Creating Iraq Directory in JF18 directory",
                                     "  The backup's record cannot be written (its path is too "
                                     "long) in",
                                     "    " + s.Win(deep + "\\")}));
}

// A folder that cannot be made stops the step: nothing later writes into the
// mission folder, so nothing else would notice it missing.
TEST(Step2, AFolderThatCannotBeMadeStopsTheStep) {
    ResetConverterState();
    Scratch s;
    s.MakeDirs("F18\\ncape");
    // A plain file that already has the folder's name makes creating the folder fail.
    s.Write("F18\\iraqMission", "a file where the folder goes");
    platform::JoinPath(RegistryInfo.F18Path, {s.Win("F18\\").c_str()});
    testsupport::RecordingDialog dialog;
    EXPECT_EQ(CreateIraqDirs(MakeStepContext(dialog, 2)), kFolderNotMade);
    const std::vector<std::string> lines = dialog.Lines();
    // The heading, the reason and the path. The text in the brackets is not compared, only the
    // start of the line and the path.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("  Cannot make the folder (", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "    " + s.Win("F18\\iraqMission\\"));
    // The theatre folder must not be there either, so the failed step leaves no half-made theatre
    // behind.
    EXPECT_FALSE(s.Exists("F18\\iraq"));
}

// Every later step writes into these folders: where one leads out of the JF18
// folder, nothing is made and nothing written there.
struct RefusedFolderCase {
    // For gtest's name of the case; the remaining fields are the set-up and the expected outcome.
    const char* label;
    const char* link;  // made a link to JF15's theatre folder; nullptr: none
    const char* f15;   // JF15's WorldPath, relative to the scratch root
    int32_t code;
    const char* detail;  // relative to the root
};

class Step2Refused : public ::testing::TestWithParam<RefusedFolderCase> {};

// Gives JF15's theatre a grid file, makes one of the new folders lead out of JF18 or coincide with
// JF15's theatre, and then checks that step 2 refuses with the right folder named and that JF15's
// folder gained nothing.
TEST_P(Step2Refused, BeforeAnyFolderIsMade) {
    const RefusedFolderCase& c = GetParam();
    ResetConverterState();
    Scratch s;
    s.MakeDirs("F18\\ncape");
    // The theatre's own grid wherever JF15's WorldPath puts it.
    s.MakeDirs(std::string(c.f15));
    s.Write(std::string(c.f15) + "iraq.trn", "JF15's grid");
    // A link at "F18\iraq\plugin" needs a real "F18\iraq" to stand in. The other cases must not
    // have that folder yet, as the link itself may take its name.
    if (c.link != nullptr && std::string(c.link).find("plugin") != std::string::npos)
        s.MakeDirs("F18\\iraq");
    // Declared after the scratch folder, so it is destroyed before it.
    testsupport::HostLinks links(s);
    if (c.link != nullptr) {
        links.Make(c.link, "JF15\\iraq");
    }
    platform::JoinPath(RegistryInfo.F18Path, {s.Root().c_str(), "F18\\"});
    // Step 2 compares its target with this path, which step 1 would normally have filled in.
    platform::JoinPath(RegistryInfo.F15WorldPath, {s.Root().c_str(), c.f15});
    testsupport::RecordingDialog dialog;
    EXPECT_EQ(CreateIraqDirs(MakeStepContext(dialog, 2)), c.code);
    EXPECT_EQ(
        dialog.Lines(),
        (Lines{"Step 2: Creating Iraq Directory in JF18 directory",
               "  " + s.Win(c.detail) +
                   std::string(c.code == kTheatreFolderIsLink
                                   ? " is a link; the converter writes only into JF18's own folders"
                                   : " is JF15's own theatre folder")}));
    // JF15's theatre, wherever it is, got nothing.
    const std::string jf15 = c.f15;
    // If the step had followed a link, "plugin" or "iraq" would now stand inside JF15's folder.
    EXPECT_EQ(s.Text(jf15 + "iraq.trn"), "JF15's grid");
    EXPECT_FALSE(s.Exists(jf15 + "plugin"));
    EXPECT_FALSE(s.Exists(jf15 + "iraq"));
    // In the mission link's case the name exists as the link that the test made, so its absence
    // can only be checked in the others.
    if (c.link == nullptr || std::string(c.link) != "F18\\iraqMission") {
        EXPECT_FALSE(s.Exists("F18\\iraqMission"));
    }
}

// Three cases put a link at one of the three folders step 2 makes. The last uses no link: JF15's
// WorldPath is itself "F18\iraq\", the very folder the new theatre would get, and it has its own
// code.
INSTANTIATE_TEST_SUITE_P(
    Cases, Step2Refused,
    ::testing::Values(RefusedFolderCase{"theatreLinkToJf15s", "F18\\iraq", "JF15\\iraq\\",
                                        kTheatreFolderIsLink, "F18\\iraq\\"},
                      RefusedFolderCase{"missionLink", "F18\\iraqMission", "JF15\\iraq\\",
                                        kTheatreFolderIsLink, "F18\\iraqMission\\"},
                      RefusedFolderCase{"pluginLink", "F18\\iraq\\plugin", "JF15\\iraq\\",
                                        kTheatreFolderIsLink, "F18\\iraq\\plugin\\"},
                      // JF15 installed so that its theatre is where the new one goes.
                      RefusedFolderCase{"theatreIsJf15s", nullptr, "F18\\iraq\\",
                                        kTheatreFolderIsJf15s, "F18\\iraq\\"}),
    [](const auto& info) { return std::string(info.param.label); });

// The three steps share one dialog, so a log of exactly one line proves that steps 10 and 11 write
// none. Each still has to run its own bar to 40.
TEST(ClosingSteps, RunTheirBarsFullAndOnlyStep12Logs) {
    testsupport::RecordingDialog dialog;
    EXPECT_EQ(BuildFenceFile(MakeStepContext(dialog, 10), "", "iraq", 430, 1634), 0);
    EXPECT_EQ(BuildWorldLabelFile(MakeStepContext(dialog, 11), "", "iraq", 430, 1634), 0);
    EXPECT_EQ(SetRegistryInfo(MakeStepContext(dialog, 12)), 0);
    EXPECT_EQ(dialog.Lines(), (Lines{"Step 12 complete"}));
    for (int bar : {BarId(10), BarId(11), BarId(12)}) {
        EXPECT_EQ(dialog.Bar(bar).high, 40);
        EXPECT_EQ(dialog.Bar(bar).pos, 40);
    }
}

// Before the first step a conversion clears what a killed run left in the
// folders it writes. Backups a player keeps there, named in any form beside
// the files the converter writes, are the player's and stay.
TEST(PrepareRun, RemovesOnlyTemporaryFilesAndKeepsThePlayersBackups) {
    Scratch s;
    // Each suffix has six letters or digits, just as a random temporary suffix might. A clean-up
    // that went by such a pattern would delete these files.
    const char* const kept[] = {
        "F18\\iraq\\iraq.smp.Notes1",           "F18\\iraq\\iraq.smp.a1b2c3",
        "F18\\iraq\\IRAQ.TIL.X9Y8Z7",           "F18\\iraq\\plugin\\ruin.pcx.Orig01",
        "F18\\iraq\\backup\\fence.dat.Saved1",  "F18\\ncape\\objects\\ruin.pcx.BACKUP",
        "F18\\ncape\\objects\\ruin.pcx.orig01", "F18\\ncape\\objects\\roof.pcx.Ab12Cd",
    };
    // The same four folders as the backups above, so a folder that the clean-up skips shows up as
    // a file left behind.
    const char* const left[] = {"F18\\iraq\\~zrv0a1b2c.tmp", "F18\\iraq\\plugin\\~zrv0a1b2d.tmp",
                                "F18\\iraq\\backup\\~zrv0a1b2e.tmp",
                                "F18\\ncape\\objects\\~zrv0a1b2f.tmp"};
    s.MakeDirs("F18\\iraq\\plugin");
    s.MakeDirs("F18\\iraq\\backup");
    s.MakeDirs("F18\\ncape\\objects");
    for (const char* name : kept) s.Write(name, "the player's own");
    for (const char* name : left) s.Write(name, "left by a killed run");
    // JF18's WorldPath alone is enough to find the folders: "iraq" is looked for beside the
    // "ncape" named here.
    s.SetValue(kF18Key, "WorldPath", s.Win("F18\\ncape\\"));
    testsupport::RecordingDialog dialog;
    // The lock belongs to the caller, and preparing the run must leave it held.
    platform::RunLock lock;
    EXPECT_TRUE(PrepareConverterRun(dialog, &lock));
    EXPECT_TRUE(lock.Held());
    for (const char* name : kept) EXPECT_EQ(s.Text(name), "the player's own") << name;
    for (const char* name : left) EXPECT_FALSE(s.Exists(name)) << name;
}

}  // namespace
