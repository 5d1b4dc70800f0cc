// The OK handler against a real installation: registry values, data files and
// wrapper.dll, in a win32 and a win64 prefix (one registry under Wine).
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installation/backup_record.h"
#include "installation/run_lock.h"
#include "platform/changes.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/run_lock.h"
#include "tests/support/host_link.h"
#include "tests/support/recording_dialog.h"
#include "tests/support/unicode_value.h"
#include "swapper/Swap.h"
#include "swapper/Theatres.h"
#include "tests/swapper/installation.h"

using swappertest::DataFile;
using swappertest::Installation;
using swappertest::kDataFiles;
using swappertest::kKeyOffset;
using testsupport::Arch;
using testsupport::Scratch;

namespace {

using Messages = std::vector<std::string>;

// Runs one switch with a fresh dialog, so the result holds this run's messages only. An empty list
// means that the switch had nothing to report.
Messages Swap(const std::string& theatre) {
    testsupport::RecordingDialog dialog;
    swapper::SwapTheatre(dialog, theatre.c_str());
    return dialog.Messages();
}

// Everything the swapper leaves behind for `theatre`.
void ExpectActive(const Installation& f, const std::string& theatre) {
    // Only the mission folder and the wrapper's table depend on this; the other expectations are
    // built from the theatre's name. For iraq the mission folder is iraqMission\, for ncape it is
    // plain Mission\.
    const bool iraq = theatre == "iraq";
    EXPECT_EQ(f.Value("WorldPath"), f.WinDir() + theatre + "\\");
    EXPECT_EQ(f.Value("terrain"), f.WinDir() + theatre + "\\");
    EXPECT_EQ(f.Value("WorldName"), theatre);
    EXPECT_EQ(f.Value("mission"), f.WinDir() + (iraq ? "iraqMission\\" : "Mission\\"));
    for (const char* name : kDataFiles)
        EXPECT_EQ(f.s.Read(f.Dir() + "data\\" + name), DataFile(theatre, name)) << name;
    // The whole file is compared with the fixture's wrapper carrying the theatre's table at
    // kKeyOffset, so a changed byte anywhere else fails too.
    EXPECT_EQ(f.s.Read(f.Dir() + "wrapper.dll"),
              swappertest::Patched(swappertest::Wrapper(), kKeyOffset,
                                   iraq ? swappertest::IraqTable() : swappertest::NcapeTable()));
}

// One switch from a theatre that is active to a selected one, in a prefix of the given kind.
struct SwitchCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* label;
    Arch arch;
    const char* from;
    const char* to;
    // With 2, the second run starts from a theatre that is already active and has to end in the
    // same state without a message.
    int times;
};

// GoogleTest finds this by argument lookup and prints the label for a failing case instead of the
// struct's raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.label; }

// Used by the TEST_P below only. The plain TESTs named Switch run in a suite of their own, as the
// instantiated one is called Cases/Switch.
class Switch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(Switch, LeavesTheSelectedTheatreActive) {
    const SwitchCase& c = GetParam();
    // The Scratch comes before the Installation built on it, so it is destroyed after it.
    Scratch s(c.arch);
    Installation f(s);
    f.MakeActive(c.from);
    for (int i = 0; i < c.times; ++i) EXPECT_EQ(Swap(c.to), Messages{});
    ExpectActive(f, c.to);
}

// Both directions run in both kinds of prefix, because the registry key has another path in a
// win64 one. The rest select the theatre that is already active, or select the new one twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, Switch,
    ::testing::Values(SwitchCase{"ncapeToIraq32", Arch::Win32, "ncape", "iraq", 1},
                      SwitchCase{"ncapeToIraq64", Arch::Win64, "ncape", "iraq", 1},
                      SwitchCase{"iraqToNcape32", Arch::Win32, "iraq", "ncape", 1},
                      SwitchCase{"iraqToNcape64", Arch::Win64, "iraq", "ncape", 1},
                      SwitchCase{"iraqToIraq", Arch::Win32, "iraq", "iraq", 1},
                      SwitchCase{"ncapeToNcape", Arch::Win64, "ncape", "ncape", 1},
                      SwitchCase{"iraqTwice", Arch::Win64, "ncape", "iraq", 2},
                      SwitchCase{"ncapeTwice", Arch::Win32, "iraq", "ncape", 2}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Switch, IraqThenNcapeRestoresWrapperByteForByte) {
    Scratch s(Arch::Win64);
    Installation f(s);
    // Taken before the first switch, as the bytes the way back has to restore.
    const std::vector<uint8_t> before = s.Read(f.Dir() + "wrapper.dll");
    EXPECT_EQ(Swap("iraq"), Messages{});
    // Without this check a switch that never patched the wrapper would pass the comparison at the
    // end.
    EXPECT_NE(s.Read(f.Dir() + "wrapper.dll"), before);
    EXPECT_EQ(Swap("ncape"), Messages{});
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), before);
}

TEST(Switch, ReplacesReadOnlyDataFilesAndPatchesAReadOnlyWrapper) {
    Scratch s;
    Installation f(s);
    // The attribute sits on the files to be replaced, not on the theatre's copies they are
    // replaced with.
    for (const char* name : kDataFiles) s.SetReadOnly(f.Dir() + "data\\" + name, true);
    s.SetReadOnly(f.Dir() + "wrapper.dll", true);
    EXPECT_EQ(Swap("iraq"), Messages{});
    ExpectActive(f, "iraq");
    // The side-name patch leaves wrapper.dll writable.
    s.Write(f.Dir() + "wrapper.dll", "still writable");
    // Write throws when the file cannot be opened for writing, so a wrapper left read-only would
    // normally end the test before this line.
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), testsupport::Bytes("still writable"));
}

// A theatre without some of its data files: the player is asked before the
// run lock is taken, and only a yes switches it; the switch made says which
// files JF18 kept. With no one to ask, it is refused.
struct WithoutDataFilesCase {
    const char* label;
    std::vector<const char*> missing;
    int answer;  // -1: no one to ask; 0: no; 1: yes
};

void PrintTo(const WithoutDataFilesCase& c, std::ostream* os) { *os << c.label; }

class WithoutDataFiles : public ::testing::TestWithParam<WithoutDataFilesCase> {};

TEST_P(WithoutDataFiles, SwitchesOnlyWhenThePlayerSaysSo) {
    const WithoutDataFilesCase& c = GetParam();
    Scratch s(Arch::Win64);
    Installation f(s);
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");
    for (const char* name : c.missing)
        ASSERT_TRUE(std::filesystem::remove(s.Local(f.Dir() + "iraq\\" + name))) << name;
    const bool one = c.missing.size() == 1;
    std::string names = c.missing[0];
    for (std::size_t i = 1; i < c.missing.size(); ++i)
        names += (i + 1 == c.missing.size() ? " and " : ", ") + std::string(c.missing[i]);
    const std::string warning =
        "The theatre iraq lacks its data file" + std::string(one ? " " : "s ") + names +
        (one ? ", which goes into\n" : ", which go into\n") + f.WinDir() +
        "iraq\\\n(placed there by hand: the converter does not make " + (one ? "it" : "them") +
        "). Switched without " + (one ? "it" : "them") + ", JF18 would keep ncape's copies in\n" +
        f.WinDir() + "data\\";

    testsupport::RecordingDialog dialog;
    std::vector<std::string> asked;
    swapper::WithoutDataFiles ask = [&](const std::string& text) {
        asked.push_back(text);
        // No box that waits for the player holds the run lock.
        platform::RunLock other;
        EXPECT_EQ(other.Acquire(f.WinDir().c_str(), installation::kRunLockName, 0),
                  platform::RunLock::Result::Locked);
        return c.answer == 1;
    };
    swapper::SwapTheatre(dialog, "iraq", c.answer < 0 ? swapper::WithoutDataFiles() : ask);

    if (c.answer < 0)
        EXPECT_EQ(dialog.Messages(), Messages{warning + "\nJF18's theatre was not changed."});
    else
        EXPECT_EQ(asked, Messages{warning});
    if (c.answer != 1) {
        if (c.answer == 0) EXPECT_EQ(dialog.Messages(), Messages{});
        EXPECT_EQ(dialog.Lines(swapper::kNoteListId), Messages{});
        ExpectActive(f, "ncape");
        return;
    }
    EXPECT_EQ(dialog.Messages(), Messages{});
    EXPECT_EQ(
        dialog.Lines(swapper::kNoteListId),
        (Messages{"JF18's theatre is now iraq, but " + names + (one ? " was" : " were") +
                      " not switched: missing from",
                  f.WinDir() + "iraq\\", "JF18 keeps ncape's copies in", f.WinDir() + "data\\",
                  std::string("Place ") + (one ? "it" : "them") +
                      " into the theatre's folder by hand, then switch to iraq again."}));
    for (const char* name : kDataFiles) {
        const bool kept = std::find_if(c.missing.begin(), c.missing.end(), [&](const char* m) {
                              return std::string(m) == name;
                          }) != c.missing.end();
        EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile(kept ? "ncape" : "iraq", name))
            << name;
    }
    EXPECT_EQ(f.Value("WorldName"), "iraq");
    EXPECT_NE(s.Read(f.Dir() + "wrapper.dll"), wrapper);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutDataFiles,
    ::testing::Values(
        WithoutDataFilesCase{"oneNoOneToAsk", {"ncapelab.dat"}, -1},
        WithoutDataFilesCase{"allNo", {"fence.dat", "ncapelab.dat", "sdefmape.bmp"}, 0},
        WithoutDataFilesCase{"allYes", {"fence.dat", "ncapelab.dat", "sdefmape.bmp"}, 1},
        WithoutDataFilesCase{"oneYes", {"ncapelab.dat"}, 1},
        WithoutDataFilesCase{"twoYes", {"fence.dat", "sdefmape.bmp"}, 1}),
    [](const auto& info) { return std::string(info.param.label); });

// A data file that goes while the player is asked about another: the yes was
// not for it, so the check made under the run lock refuses the switch.
TEST(WithoutDataFiles, OneGoneWhileAskedIsNotAgreedTo) {
    Scratch s;
    Installation f(s);
    ASSERT_TRUE(std::filesystem::remove(s.Local(f.Dir() + "iraq\\fence.dat")));
    testsupport::RecordingDialog dialog;
    swapper::SwapTheatre(dialog, "iraq", [&](const std::string&) {
        std::filesystem::remove(s.Local(f.Dir() + "iraq\\sdefmape.bmp"));
        return true;
    });
    ASSERT_EQ(dialog.Messages().size(), 1u);
    EXPECT_EQ(dialog.Messages()[0].rfind("JF18's theatre was not changed: a data file went "
                                         "missing while the switch waited.\nThe theatre iraq "
                                         "lacks its data files fence.dat and sdefmape.bmp,",
                                         0),
              0u)
        << dialog.Messages()[0];
    ExpectActive(f, "ncape");
}

// The theatre's other faults are told before its data files are asked about.
TEST(WithoutDataFiles, ARefusedTheatreIsNotAskedAbout) {
    Scratch s;
    Installation f(s);
    for (const char* name : kDataFiles)
        ASSERT_TRUE(std::filesystem::remove(s.Local(f.Dir() + "iraq\\" + name)));
    ASSERT_TRUE(std::filesystem::remove(s.Local(f.Dir() + "iraq\\iraq.ins")));
    testsupport::RecordingDialog dialog;
    bool asked = false;
    swapper::SwapTheatre(dialog, "iraq", [&](const std::string&) { return asked = true; });
    EXPECT_FALSE(asked);
    ASSERT_EQ(dialog.Messages().size(), 1u);
    EXPECT_NE(dialog.Messages()[0].find("iraq.ins is missing"), std::string::npos)
        << dialog.Messages()[0];
}

// Backups a player keeps beside JF18's data files, in any form of name,
// outlast a swap; only a file a killed run left under our temporary name goes.
TEST(Switch, KeepsThePlayersBackupsBesideTheDataFiles) {
    Scratch s;
    Installation f(s);
    // Each ending has six characters, as the random part of a mkstemp name has, so a clean-up that
    // went by such a pattern would take these files. One name is in capitals, for a comparison
    // that ignores case.
    const char* const kept[] = {"fence.dat.BACKUP", "fence.dat.Saved1", "sdefmape.bmp.Orig01",
                                "ncapelab.dat.x9y8z7", "FENCE.DAT.a1b2c3"};
    // Each file holds its own name as text, which the loop after the two switches compares.
    for (const char* name : kept) s.Write(f.Dir() + "data\\" + name, name);
    s.Write(f.Dir() + "data\\~zrv0a1b2c.tmp", "left by a killed run");
    EXPECT_EQ(Swap("iraq"), Messages{});
    ExpectActive(f, "iraq");
    // The second switch replaces the data files once more, so the backups have to outlast both
    // directions.
    EXPECT_EQ(Swap("ncape"), Messages{});
    for (const char* name : kept) EXPECT_EQ(s.Text(f.Dir() + "data\\" + name), name) << name;
    EXPECT_FALSE(s.Exists(f.Dir() + "data\\~zrv0a1b2c.tmp"));
}

// A data file that is a link to a player's read-only file elsewhere is
// replaced as a link; the file it led to keeps its bytes and its mode.
TEST(Switch, ReplacesADataFileLinkWithoutTouchingWhatItLedTo) {
    Scratch s;
    testsupport::HostLinks links(s);
    Installation f(s);
    s.MakeDirs("elsewhere");
    s.Write("elsewhere\\fence.dat", "the player's own");
    s.SetReadOnly("elsewhere\\fence.dat", true);
    // Read after the file was made read-only, so the comparison at the end covers that attribute
    // as well.
    const uint32_t attributes = platform::GetAttributes(s.Win("elsewhere\\fence.dat").c_str());
    // The fixture's own file has to go first, to free the name for the link.
    ASSERT_EQ(::remove(s.Local(f.Dir() + "data\\fence.dat").c_str()), 0);
    links.Make(f.Dir() + "data\\fence.dat", "elsewhere\\fence.dat");
    EXPECT_EQ(Swap("iraq"), Messages{});
    ExpectActive(f, "iraq");
    // ExpectActive reads through a link as well, so only this check shows that a file of its own
    // now stands in the link's place.
    EXPECT_FALSE(links.IsHostLink(f.Dir() + "data\\fence.dat"));
    // Fails if the new bytes were written through the link instead of replacing it.
    EXPECT_EQ(s.Text("elsewhere\\fence.dat"), "the player's own");
    EXPECT_EQ(platform::GetAttributes(s.Win("elsewhere\\fence.dat").c_str()), attributes);
}

// JF18's data folder a link to a folder elsewhere: nothing is written there,
// and nothing of the switch is made.
TEST(Switch, RefusesADataFolderThatIsALink) {
    Scratch s;
    testsupport::HostLinks links(s);
    Installation f(s);
    s.MakeDirs("elsewhere");
    // The files elsewhere have the data files' names, so a switch that went through the link would
    // overwrite them and be noticed below.
    for (const char* name : kDataFiles) s.Write(std::string("elsewhere\\") + name, "the player's");
    // The folder still holds the fixture's files, so it is removed with its contents before the
    // link takes its name.
    std::filesystem::remove_all(s.Local(f.Dir() + "data"));
    links.Make(f.Dir() + "data", "elsewhere");
    EXPECT_EQ(Swap("iraq"),
              Messages{"JF18's theatre was not changed:\n" + f.WinDir() +
                       "data\\\nis a link to a folder elsewhere; the swapper changes files only in "
                       "JF18's own folders. Remove the link, or move the folder it leads to in its "
                       "place."});
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Text(std::string("elsewhere\\") + name), "the player's") << name;
    // The registry still names the theatre that was active before, so the refusal came before this
    // value was written.
    EXPECT_EQ(f.Value("WorldPath"), f.WinDir() + "ncape\\");
}

// wrapper.dll a link to a file elsewhere: it is not patched through the link.
TEST(Switch, DoesNotPatchAWrapperThatIsALink) {
    Scratch s;
    testsupport::HostLinks links(s);
    Installation f(s);
    s.MakeDirs("elsewhere");
    // The file elsewhere gets the bytes of the fixture's wrapper, so its contents give no reason
    // for a refusal; what differs from the other tests is the link.
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");
    s.Write("elsewhere\\wrapper.dll", wrapper);
    ASSERT_EQ(::remove(s.Local(f.Dir() + "wrapper.dll").c_str()), 0);
    links.Make(f.Dir() + "wrapper.dll", "elsewhere\\wrapper.dll");
    // Only asks that something is reported; the wording is left open here.
    EXPECT_NE(Swap("iraq"), Messages{});
    EXPECT_EQ(s.Read("elsewhere\\wrapper.dll"), wrapper);
    // The link itself must also stay, neither removed nor replaced by a patched copy.
    EXPECT_TRUE(links.IsHostLink(f.Dir() + "wrapper.dll"));
}

// Every case below stops after the one message with nothing changed: each
// later path would be built from a WorldPath that is not there or not usable.
// JF18 in "C:\\Игры\\" under code page 1252: read through the A functions
// the path would be "C:\\????\\", and written back it would replace the
// player's own. The switch is refused with a message naming the value.
TEST(Switch, AWorldPathTheCodePageCannotHoldIsRefusedWithNothingChanged) {
    // The expected message names code page 1252, and another code page might hold these letters.
    if (platform::AnsiCodePage() != 1252) GTEST_SKIP() << "the case is for code page 1252";
    Scratch s;
    Installation f(s);
    // The same path in two forms: the Windows build takes the UTF-16 text, the native one the text
    // as it stands in system.reg, where U+0418 is written \x418 and each backslash is doubled.
    testsupport::SetUnicodeValue(s, swappertest::kF18Key, "WorldPath",
                                 L"C:\\\u0418\u0433\u0440\u044b\\JF18\\ncape\\",
                                 "C:\\\\\\x418\\x433\\x440\\x44b\\\\JF18\\\\ncape\\\\");
    // Read after the odd path was set, so the later comparison asks only whether the four values
    // stayed the same, not how such a path reads back.
    const std::vector<std::string> before = {f.Value("WorldPath"), f.Value("terrain"),
                                             f.Value("WorldName"), f.Value("mission")};
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");

    const Messages shown = Swap("iraq");
    // An ASSERT, because shown[0] below needs an element to read.
    ASSERT_EQ(shown.size(), 1u);
    // rfind from position 0 gives 0 only when the message starts with this text; what follows it
    // is not compared.
    EXPECT_EQ(shown[0].rfind("JF18's theatre was not changed: JF18's registry value \"WorldPath\" "
                             "holds characters that the ANSI code page 1252 cannot hold",
                             0),
              0u)
        << shown[0];
    EXPECT_EQ((std::vector<std::string>{f.Value("WorldPath"), f.Value("terrain"),
                                        f.Value("WorldName"), f.Value("mission")}),
              before);
    // The data files must still be those of ncape, the theatre active before.
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile("ncape", name)) << name;
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), wrapper);
}

// One way to make WorldPath missing or unusable. The flags are tried in the order of the fields,
// and worldPath counts only when both are false.
struct NoRegistryCase {
    const char* label;
    bool deleteKey;
    bool deleteWorldPath;
    std::string worldPath;  // relative to the scratch root unless absolute
};

void PrintTo(const NoRegistryCase& c, std::ostream* os) { *os << c.label; }

class NoRegistry : public ::testing::TestWithParam<NoRegistryCase> {};

// All of these cases end in the same message, so the label is what tells a failing one from the
// others.
TEST_P(NoRegistry, StopsAfterTheMessageWithNothingChanged) {
    const NoRegistryCase& c = GetParam();
    Scratch s;
    Installation f(s);
    if (c.deleteKey) {
        s.DeleteKey(swappertest::kF18Key);
    } else if (c.deleteWorldPath) {
        // Scratch can delete a key but not a single value, so the key is deleted and made again
        // with WorldName alone.
        s.DeleteKey(swappertest::kF18Key);
        s.SetValue(swappertest::kF18Key, "WorldName", "ncape");
    } else {
        // The case's text is stored exactly as it stands, without the scratch root in front.
        s.SetValue(swappertest::kF18Key, "WorldPath", c.worldPath);
    }
    // Read after the damage: this is "<missing>" in the two deleting cases and the unusable text
    // in the others.
    const std::string worldPath = f.Value("WorldPath");
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");

    // The space at the end is part of the message.
    EXPECT_EQ(Swap("iraq"), Messages{"Quintrel error code -001 : no registry for JF18 "});
    EXPECT_EQ(f.Value("WorldPath"), worldPath);
    // Deleting the key took terrain with it, also in the case that puts WorldName back; the other
    // cases leave it as it was.
    EXPECT_EQ(f.Value("terrain"),
              c.deleteKey || c.deleteWorldPath ? "<missing>" : f.WinDir() + "ncape\\");
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile("ncape", name)) << name;
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), wrapper);
}

// 190 characters: the WorldPath and the new theatre path fit, the data files' do not.
const std::string kLongDirectory = "C:\\" + std::string(180, 'd') + "\\ncape\\";

// "ncape" has no backslash and "C:ncape\" has one, at its end. The long path has 3 + 180 + 7 = 190
// characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoRegistry,
    ::testing::Values(NoRegistryCase{"noKey", true, false, ""},
                      NoRegistryCase{"noWorldPath", false, true, ""},
                      NoRegistryCase{"noBackslash", false, false, "ncape"},
                      NoRegistryCase{"oneBackslash", false, false, "C:ncape\\"},
                      NoRegistryCase{"pathsTooLong", false, false, kLongDirectory}),
    [](const auto& info) { return std::string(info.param.label); });

// What the switch needs is checked before it writes anything: a theatre that
// is not there (the converter never ran), or one it left unfinished, and
// JF18 files that cannot be replaced are refused with nothing changed.
struct RefusalCase {
    const char* label;
    const char* theatre;
    // Damages the installation before the switch. It is a plain function pointer, so the lambdas
    // below cannot capture; dir is the folder relative to the scratch root, ending in a backslash.
    void (*spoil)(Scratch& s, const std::string& dir);
    // after "JF18's theatre was not changed:", with <dir> for the folder, which
    // stands on a line of its own
    std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// Takes a file or a whole folder. Errors are dropped, so a path that is not there passes without
// notice.
void RemoveAll(Scratch& s, const std::string& relative) {
    std::error_code ignored;
    std::filesystem::remove_all(s.Local(relative), ignored);
}

TEST_P(Refusal, SaysWhatIsMissingAndChangesNothing) {
    const RefusalCase& c = GetParam();
    Scratch s;
    Installation f(s);
    c.spoil(s, f.Dir());
    // Read after the damage, so that the comparison at the end sees only what the switch itself
    // did.
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");
    std::string message = c.message;
    // Replaces the first <dir> only, and each message needs one: without it find gives npos and
    // replace throws.
    message.replace(message.find("<dir>"), 5, f.WinDir());
    testsupport::RecordingDialog dialog;
    swapper::SwapTheatre(dialog, c.theatre);
    // The text before the colon is the same for all cases, so each case's message starts with the
    // space or line break that follows it.
    EXPECT_EQ(dialog.Messages(), Messages{"JF18's theatre was not changed:" + message});
    // Nothing changed, and the player has something to do first: a warning.
    EXPECT_EQ(dialog.MessageKinds(),
              std::vector<platform::MessageKind>{platform::MessageKind::Warning});
    // All four registry values are checked, since a switch that stopped halfway could have written
    // some of them.
    EXPECT_EQ(f.Value("WorldPath"), f.WinDir() + "ncape\\");
    EXPECT_EQ(f.Value("terrain"), f.WinDir() + "ncape\\");
    EXPECT_EQ(f.Value("WorldName"), "ncape");
    EXPECT_EQ(f.Value("mission"), f.WinDir() + "Mission\\");
    for (const char* name : kDataFiles) {
        // Two cases leave no data file to compare: the folder is gone, or a folder has the file's
        // name. A path with a backslash at its end exists only when it is a folder.
        if (s.Exists(f.Dir() + "data\\" + name) && !s.Exists(f.Dir() + "data\\" + name + "\\")) {
            EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile("ncape", name)) << name;
        }
    }
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), wrapper);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        RefusalCase{"notConverted", "iraq",
                    [](Scratch& s, const std::string& d) {
                        RemoveAll(s, d + "iraq");
                        RemoveAll(s, d + "iraqMission");
                    },
                    "\n<dir>iraq\\\ndoes not exist. Run ZRV_Iraq first."},
        RefusalCase{"noMissionFolder", "iraq",
                    [](Scratch& s, const std::string& d) { RemoveAll(s, d + "iraqMission"); },
                    "\n<dir>iraqMission\\\ndoes not exist. Run ZRV_Iraq first."},
        RefusalCase{"terrainMissing", "iraq",
                    [](Scratch& s, const std::string& d) { RemoveAll(s, d + "iraq\\iraq.smp"); },
                    " the converted theatre in\n<dir>iraq\\\nis not complete (iraq.smp is "
                    "missing). Run ZRV_Iraq again."},
        RefusalCase{
            "rasterCutShort", "iraq",
            [](Scratch& s, const std::string& d) { s.Resize(d + "iraq\\iraq.c1u", 5); },
            " the converted theatre in\n<dir>iraq\\\nis not complete (iraq.c1u is cut short). "
            "Run ZRV_Iraq again."},
        RefusalCase{"conversionUnfinished", "iraq",
                    [](Scratch& s, const std::string& d) {
                        ASSERT_TRUE(installation::ClearCompletionMark(s.Win(d).c_str(), false));
                    },
                    " the converted theatre in\n<dir>iraq\\\nis not complete (the conversion did "
                    "not finish). Run ZRV_Iraq again."},
        RefusalCase{"noOwnTheatre", "ncape",
                    [](Scratch& s, const std::string& d) { RemoveAll(s, d + "ncape"); },
                    "\n<dir>ncape\\\ndoes not exist. Reinstall JF18, or correct its WorldPath."},
        RefusalCase{"noDataFolder", "iraq",
                    [](Scratch& s, const std::string& d) { RemoveAll(s, d + "data"); },
                    "\n<dir>data\\\ndoes not exist. Reinstall JF18."},
        RefusalCase{"dataFileIsAFolder", "iraq",
                    [](Scratch& s, const std::string& d) {
                        RemoveAll(s, d + "data\\sdefmape.bmp");
                        s.MakeDirs(d + "data\\sdefmape.bmp");
                    },
                    "\n<dir>data\\sdefmape.bmp\nis a folder, so the theatre's file cannot take its "
                    "place. Move it away first."}),
    [](const auto& info) { return std::string(info.param.label); });

#if !defined(_WIN32)
// JF18's data folder swapped for a link to a folder elsewhere after the
// switch's checks, at each of its changes in turn: nothing there is
// written, and the switch ends whole or put back.
TEST(Switch, AFolderSwappedForALinkMidwayLeadsNowhere) {
    for (int at = 1; at <= 12; ++at) {
        SCOPED_TRACE(at);
        Scratch s;
        Installation f(s);
        s.MakeDirs("Elsewhere");
        s.Write("Elsewhere\\fence.dat", "not JF18's");
        struct Swapper {
            Scratch* s;
            std::string data;
            int at;
            int seen = 0;
        } swapper{&s, f.Dir() + "data", at};
        platform::SetChangeHookForTests(
            [](platform::Change, void* context) {
                auto* w = static_cast<Swapper*>(context);
                if (++w->seen != w->at) return 0;
                std::filesystem::rename(w->s->Local(w->data), w->s->Local("Moved"));
                std::filesystem::create_directory_symlink(w->s->Local("Elsewhere"),
                                                          w->s->Local(w->data));
                return 0;
            },
            &swapper);
        Swap("iraq");
        platform::SetChangeHookForTests(nullptr, nullptr);
        EXPECT_EQ(s.Text("Elsewhere\\fence.dat"), "not JF18's");
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(s.Local("Elsewhere")))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"fence.dat"});
    }
}
#endif

TEST(Switch, RunSwapUsesTheEntrySelectedLast) {
    Scratch s;
    Installation f(s);
    // The selection is a global buffer shared by the tests of this process, so it is reset before
    // use and again at the end.
    swapper::ResetSelectedTheatre();
    // Stands in for a choice in the list: RunSwap is given no theatre and has to take it from this
    // buffer.
    std::snprintf(swapper::SelectedTheatre, sizeof swapper::SelectedTheatre, "%s", "iraq");
    testsupport::RecordingDialog dialog;
    swapper::RunSwap(dialog);
    EXPECT_EQ(dialog.Messages(), Messages{});
    ExpectActive(f, "iraq");
    // Keeps "iraq" from staying selected for a test that runs later in the same process.
    swapper::ResetSelectedTheatre();
}

}  // namespace
