// The OK handler against a real installation: registry values, data files and
// wrapper.dll, in a win32 and a win64 prefix (one registry under Wine).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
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

Messages Swap(const std::string& theatre) {
    testsupport::RecordingDialog dialog;
    swapper::SwapTheatre(dialog, theatre.c_str());
    return dialog.Messages();
}

// Everything the swapper leaves behind for `theatre`.
void ExpectActive(const Installation& f, const std::string& theatre) {
    const bool iraq = theatre == "iraq";
    EXPECT_EQ(f.Value("WorldPath"), f.WinDir() + theatre + "\\");
    EXPECT_EQ(f.Value("terrain"), f.WinDir() + theatre + "\\");
    EXPECT_EQ(f.Value("WorldName"), theatre);
    EXPECT_EQ(f.Value("mission"), f.WinDir() + (iraq ? "iraqMission\\" : "Mission\\"));
    for (const char* name : kDataFiles)
        EXPECT_EQ(f.s.Read(f.Dir() + "data\\" + name), DataFile(theatre, name)) << name;
    EXPECT_EQ(f.s.Read(f.Dir() + "wrapper.dll"),
              swappertest::Patched(swappertest::Wrapper(), kKeyOffset,
                                   iraq ? swappertest::IraqTable() : swappertest::NcapeTable()));
}

struct SwitchCase {
    const char* label;
    Arch arch;
    const char* from;
    const char* to;
    int times;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.label; }

class Switch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(Switch, LeavesTheSelectedTheatreActive) {
    const SwitchCase& c = GetParam();
    Scratch s(c.arch);
    Installation f(s);
    f.MakeActive(c.from);
    for (int i = 0; i < c.times; ++i) EXPECT_EQ(Swap(c.to), Messages{});
    ExpectActive(f, c.to);
}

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
    const std::vector<uint8_t> before = s.Read(f.Dir() + "wrapper.dll");
    EXPECT_EQ(Swap("iraq"), Messages{});
    EXPECT_NE(s.Read(f.Dir() + "wrapper.dll"), before);
    EXPECT_EQ(Swap("ncape"), Messages{});
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), before);
}

TEST(Switch, ReplacesReadOnlyDataFilesAndPatchesAReadOnlyWrapper) {
    Scratch s;
    Installation f(s);
    for (const char* name : kDataFiles) s.SetReadOnly(f.Dir() + "data\\" + name, true);
    s.SetReadOnly(f.Dir() + "wrapper.dll", true);
    EXPECT_EQ(Swap("iraq"), Messages{});
    ExpectActive(f, "iraq");
    // The side-name patch leaves wrapper.dll writable.
    s.Write(f.Dir() + "wrapper.dll", "still writable");
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), testsupport::Bytes("still writable"));
}

TEST(Switch, KeepsJF18sDataFileWhenTheTheatreHasNoCopy) {
    Scratch s(Arch::Win64);
    Installation f(s);
    // The converter writes none of the three; here only two were placed.
    s.Write(f.Dir() + "iraq\\ncapelab.dat", std::string());
    ASSERT_EQ(::remove(s.Local(f.Dir() + "iraq\\ncapelab.dat").c_str()), 0);
    testsupport::RecordingDialog dialog;
    swapper::SwapTheatre(dialog, "iraq");
    EXPECT_EQ(dialog.Messages(), Messages{});
    EXPECT_EQ(dialog.Lines(swapper::kNoteListId),
              Messages{"  " + f.WinDir() + "iraq\\ncapelab.dat is missing: " + f.WinDir() +
                       "data\\ncapelab.dat is left as it is"});
    EXPECT_EQ(s.Read(f.Dir() + "data\\fence.dat"), DataFile("iraq", "fence.dat"));
    EXPECT_EQ(s.Read(f.Dir() + "data\\ncapelab.dat"), DataFile("ncape", "ncapelab.dat"));
    EXPECT_EQ(s.Read(f.Dir() + "data\\sdefmape.bmp"), DataFile("iraq", "sdefmape.bmp"));
    EXPECT_EQ(f.Value("WorldName"), "iraq");
}

// Every case below stops after the one message with nothing changed: each
// later path would be built from a WorldPath that is not there or not usable.
// JF18 in "C:\\Игры\\" under code page 1252: read through the A functions
// the path would be "C:\\????\\", and written back it would replace the
// player's own. The switch is refused with a message naming the value.
TEST(Switch, AWorldPathTheCodePageCannotHoldIsRefusedWithNothingChanged) {
    if (platform::AnsiCodePage() != 1252) GTEST_SKIP() << "the case is for code page 1252";
    Scratch s;
    Installation f(s);
    testsupport::SetUnicodeValue(s, swappertest::kF18Key, "WorldPath",
                                 L"C:\\\u0418\u0433\u0440\u044b\\JF18\\ncape\\",
                                 "C:\\\\\\x418\\x433\\x440\\x44b\\\\JF18\\\\ncape\\\\");
    const std::vector<std::string> before = {f.Value("WorldPath"), f.Value("terrain"),
                                             f.Value("WorldName"), f.Value("mission")};
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");

    const Messages shown = Swap("iraq");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("JF18's theatre was not changed: JF18's registry value \"WorldPath\" "
                             "holds characters that the ANSI code page 1252 cannot hold",
                             0),
              0u)
        << shown[0];
    EXPECT_EQ((std::vector<std::string>{f.Value("WorldPath"), f.Value("terrain"),
                                        f.Value("WorldName"), f.Value("mission")}),
              before);
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile("ncape", name)) << name;
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), wrapper);
}

struct NoRegistryCase {
    const char* label;
    bool deleteKey;
    bool deleteWorldPath;
    std::string worldPath;  // relative to the scratch root unless absolute
};

void PrintTo(const NoRegistryCase& c, std::ostream* os) { *os << c.label; }

class NoRegistry : public ::testing::TestWithParam<NoRegistryCase> {};

TEST_P(NoRegistry, StopsAfterTheMessageWithNothingChanged) {
    const NoRegistryCase& c = GetParam();
    Scratch s;
    Installation f(s);
    if (c.deleteKey) {
        s.DeleteKey(swappertest::kF18Key);
    } else if (c.deleteWorldPath) {
        s.DeleteKey(swappertest::kF18Key);
        s.SetValue(swappertest::kF18Key, "WorldName", "ncape");
    } else {
        s.SetValue(swappertest::kF18Key, "WorldPath", c.worldPath);
    }
    const std::string worldPath = f.Value("WorldPath");
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");

    EXPECT_EQ(Swap("iraq"), Messages{"Quintrel error code -001 : no registry for JF18 "});
    EXPECT_EQ(f.Value("WorldPath"), worldPath);
    EXPECT_EQ(f.Value("terrain"),
              c.deleteKey || c.deleteWorldPath ? "<missing>" : f.WinDir() + "ncape\\");
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile("ncape", name)) << name;
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), wrapper);
}

// 190 characters: the WorldPath and the new theatre path fit, the data files' do not.
const std::string kLongDirectory = "C:\\" + std::string(180, 'd') + "\\ncape\\";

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
    void (*spoil)(Scratch& s, const std::string& dir);
    std::string message;  // after "JF18's theatre was not changed: ", with <dir> for the folder
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

void RemoveAll(Scratch& s, const std::string& relative) {
    std::error_code ignored;
    std::filesystem::remove_all(s.Local(relative), ignored);
}

TEST_P(Refusal, SaysWhatIsMissingAndChangesNothing) {
    const RefusalCase& c = GetParam();
    Scratch s;
    Installation f(s);
    c.spoil(s, f.Dir());
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");
    std::string message = c.message;
    message.replace(message.find("<dir>"), 5, f.WinDir());
    EXPECT_EQ(Swap(c.theatre), Messages{"JF18's theatre was not changed: " + message});
    EXPECT_EQ(f.Value("WorldPath"), f.WinDir() + "ncape\\");
    EXPECT_EQ(f.Value("terrain"), f.WinDir() + "ncape\\");
    EXPECT_EQ(f.Value("WorldName"), "ncape");
    EXPECT_EQ(f.Value("mission"), f.WinDir() + "Mission\\");
    for (const char* name : kDataFiles)
        if (s.Exists(f.Dir() + "data\\" + name) && !s.Exists(f.Dir() + "data\\" + name + "\\"))
            EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile("ncape", name)) << name;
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
                    "<dir>iraq\\ does not exist. Run ZRV_Iraq first."},
        RefusalCase{"noMissionFolder", "iraq",
                    [](Scratch& s, const std::string& d) { RemoveAll(s, d + "iraqMission"); },
                    "<dir>iraqMission\\ does not exist. Run ZRV_Iraq first."},
        RefusalCase{"terrainMissing", "iraq",
                    [](Scratch& s, const std::string& d) { RemoveAll(s, d + "iraq\\iraq.smp"); },
                    "the converted theatre in <dir>iraq\\ is not complete (iraq.smp is "
                    "missing). Run ZRV_Iraq again."},
        RefusalCase{
            "rasterCutShort", "iraq",
            [](Scratch& s, const std::string& d) { s.Resize(d + "iraq\\iraq.c1u", 17099551); },
            "the converted theatre in <dir>iraq\\ is not complete (iraq.c1u has "
            "17099551 bytes instead of 17099552). Run ZRV_Iraq again."},
        RefusalCase{"noOwnTheatre", "ncape",
                    [](Scratch& s, const std::string& d) { RemoveAll(s, d + "ncape"); },
                    "<dir>ncape\\ does not exist. Reinstall JF18, or correct its WorldPath."},
        RefusalCase{"noDataFolder", "iraq",
                    [](Scratch& s, const std::string& d) { RemoveAll(s, d + "data"); },
                    "<dir>data\\ does not exist. Reinstall JF18."},
        RefusalCase{"dataFileIsAFolder", "iraq",
                    [](Scratch& s, const std::string& d) {
                        RemoveAll(s, d + "data\\sdefmape.bmp");
                        s.MakeDirs(d + "data\\sdefmape.bmp");
                    },
                    "<dir>data\\sdefmape.bmp is a folder, so the theatre's file cannot take its "
                    "place. Move it away first."}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Switch, RunSwapUsesTheEntrySelectedLast) {
    Scratch s;
    Installation f(s);
    swapper::ResetSelectedTheatre();
    std::snprintf(swapper::SelectedTheatre, sizeof swapper::SelectedTheatre, "%s", "iraq");
    testsupport::RecordingDialog dialog;
    swapper::RunSwap(dialog);
    EXPECT_EQ(dialog.Messages(), Messages{});
    ExpectActive(f, "iraq");
    swapper::ResetSelectedTheatre();
}

}  // namespace
