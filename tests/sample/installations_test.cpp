// The sample installation altered the way players' installations differ from
// it: folder names outside ASCII in the prefix's code page, or outside it,
// names on disk in another case, JF15 inside JF18's folder, a grid cut short,
// a prefix of another user, a broken drive C:. Each is converted and swapped
// by the Linux programs; what works gives the plain sample's bytes, what
// cannot work says why and leaves the games as they were.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "tests/sample/tree.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/theatre-sample/Sample.h"

namespace fs = std::filesystem;
using sampletest::Differences;
using sampletest::ReadTree;
using sampletest::Tree;
using testsupport::ReadText;
using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

const char* const kDataFiles[] = {"fence.dat", "ncapelab.dat", "sdefmape.bmp"};

// Where the games of one installation are: as the registry holds the folder
// (Wine's escapes) and as it lies on disk (UTF-8) below drive_c.
struct Place {
    std::string escaped;  // "C:\\\\Games\\\\JF18" inside system.reg's quotes
    std::string host;     // "Games/JF18"
};

const Place kPlainF18 = {"C:\\\\Games\\\\JF18", "Games/JF18"};
const Place kPlainF15 = {"C:\\\\Games\\\\JF15", "Games/JF15"};

struct Installation {
    TempDir dir{"install"};
    std::string prefix = dir / "prefix";
    Place f18 = kPlainF18;
    Place f15 = kPlainF15;
    std::string log;  // what zrv-iraq printed

    Installation() {
        sample::SampleOptions options;
        options.prefix = prefix;
        options.dataDir = dir / "iraq-data";
        std::string error;
        if (!sample::WriteSample(options, nullptr, &error)) ADD_FAILURE() << error;
    }
    fs::path Host(const Place& p) const { return fs::path(prefix) / "drive_c" / p.host; }
    std::string Reg() const { return ReadText(prefix + "/system.reg"); }
    void WriteReg(const std::string& text) const {
        FILE* f = std::fopen((prefix + "/system.reg").c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Moves a game's folder and points the registry at its new place.
    void Move(Place& from, const Place& to) {
        fs::create_directories(Host(to).parent_path());
        fs::rename(Host(from), Host(to));
        std::string reg = Reg();
        for (std::size_t at; (at = reg.find(from.escaped)) != std::string::npos;)
            reg.replace(at, from.escaped.size(), to.escaped);
        WriteReg(reg);
        from = to;
    }
    void SetCodePage(const char* acp) const {
        WriteReg(Reg() +
                 "\n[System\\\\CurrentControlSet\\\\Control\\\\Nls\\\\CodePage] 1700000000\n"
                 "#time=1da0a0a0a0a0a0a\n\"ACP\"=\"" +
                 acp + "\"\n\"OEMCP\"=\"866\"\n");
    }
    testsupport::Outcome Run(const std::string& program, const std::string& arg) const {
        return RunProgram(program, {"--prefix", prefix, arg});
    }
    // Converts, places the player's data files, swaps to iraq.
    void ConvertAndSwap() {
        const auto convert = Run("zrv-iraq", "-q");
        log = convert.out;
        ASSERT_EQ(convert.status, 0) << convert.out << convert.err;
        for (const char* name : kDataFiles)
            fs::copy_file(dir / ("iraq-data/" + std::string(name)), Host(f18) / "iraq" / name);
        const auto swap = Run("quintrel", "iraq");
        ASSERT_EQ(swap.status, 0) << swap.err;
    }
};

// The plain sample converted and swapped, JF18's folder as it is then.
const Tree& PlainResult() {
    static const Tree tree = [] {
        Installation plain;
        plain.ConvertAndSwap();
        return ReadTree(plain.Host(plain.f18));
    }();
    return tree;
}

// ---- names that the code page holds: the same job, the same bytes ----

struct Names {
    const char* label;
    const char* acp;  // nullptr: the prefix records none (1252)
    Place f18, f15;
    const char* diskF18;  // the name JF18's folder has on disk, when not f18.host
};

class NamesTheCodePageHolds : public ::testing::TestWithParam<Names> {};

TEST_P(NamesTheCodePageHolds, ConvertAndSwapAsThePlainSampleDoes) {
    const Names& c = GetParam();
    Installation in;
    if (c.acp != nullptr) in.SetCodePage(c.acp);
    in.Move(in.f15, c.f15);
    in.Move(in.f18, c.f18);
    if (c.diskF18 != nullptr) {
        const Place disk{c.f18.escaped, c.diskF18};
        fs::rename(in.Host(in.f18), in.Host(disk));
        in.f18.host = c.diskF18;  // the registry keeps the other case
    }
    in.ConvertAndSwap();
    EXPECT_EQ(Differences(PlainResult(), ReadTree(in.Host(in.f18))), "");
    // Written back as Wine writes it, the folder's name is the player's.
    const std::string reg = in.Reg();
    for (const char* value : {"WorldPath", "terrain"})
        EXPECT_NE(reg.find("\"" + std::string(value) + "\"=\"" + c.f18.escaped + "\\\\iraq\\\\\""),
                  std::string::npos)
            << value << "\n"
            << reg;
    EXPECT_NE(reg.find("\"mission\"=\"" + c.f18.escaped + "\\\\iraqMission\\\\\""),
              std::string::npos);
    // The log and the status report show the registry's path in UTF-8.
    std::string windows = "C:\\" + c.f18.host + "\\";
    for (char& ch : windows)
        if (ch == '/') ch = '\\';
    EXPECT_NE(in.log.find("\n  F18Path " + windows + "\n"), std::string::npos) << in.log;
    const std::string shown = windows + "iraq\\: matches";
    const auto status = in.Run("quintrel", "--status");
    EXPECT_EQ(status.status, 0) << status.out;
    EXPECT_NE(status.out.find(shown), std::string::npos) << shown << "\n" << status.out;
}

INSTANTIATE_TEST_SUITE_P(
    Installations, NamesTheCodePageHolds,
    ::testing::Values(
        Names{"latin1",
              nullptr,
              {"C:\\\\Spiele\\\\J\\xe4ger F18", "Spiele/J\xc3\xa4ger F18"},
              {"C:\\\\Spiele\\\\J\\xe4ger F15", "Spiele/J\xc3\xa4ger F15"},
              nullptr},
        Names{"cyrillic1251",
              "1251",
              {"C:\\\\\\x418\\x433\\x440\\x44b\\\\JF18", "\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b/JF18"},
              {"C:\\\\\\x418\\x433\\x440\\x44b\\\\JF15", "\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b/JF15"},
              nullptr},
        // "JÄGER F18" on disk, "Jäger F18" in the registry.
        Names{"upperCaseOnDisk",
              nullptr,
              {"C:\\\\Spiele\\\\J\\xe4ger F18", "Spiele/J\xc3\xa4ger F18"},
              {"C:\\\\Spiele\\\\J\\xe4ger F15", "Spiele/J\xc3\xa4ger F15"},
              "Spiele/J\xc3\x84GER F18"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- installations that cannot be converted or swapped as they are ----

struct Refusal {
    const char* label;
    std::function<void(Installation&)> alter;
    int convertStatus;
    const char* convertSays;  // in standard output or error
    int swapStatus;
    const char* swapSays;  // nullptr: the swapper is not run
    bool nothingWritten;   // else: JF15's files only are compared
    bool needsRoot = false;
};

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, SaysWhyAndLeavesTheGamesAsTheyWere) {
    const Refusal& c = GetParam();
    if (c.needsRoot && ::getuid() != 0) GTEST_SKIP() << "needs root to give the prefix away";
    Installation in;
    c.alter(in);
    const Tree before = ReadTree(in.prefix);
    const Tree jf15 = ReadTree(in.Host(in.f15));

    const auto convert = in.Run("zrv-iraq", "-q");
    EXPECT_EQ(convert.status, c.convertStatus) << convert.out << convert.err;
    EXPECT_NE((convert.out + convert.err).find(c.convertSays), std::string::npos)
        << convert.out << convert.err;
    // What the converter adds to a JF15 folder it takes for its own is not
    // JF15's; JF15's own files are what must stay.
    EXPECT_EQ(Differences(jf15, ReadTree(in.Host(in.f15)), false), "") << "JF15 changed";
    if (c.nothingWritten) {
        EXPECT_EQ(Differences(before, ReadTree(in.prefix)), "");
    }

    if (c.swapSays == nullptr) return;  // the conversion's failure is the point
    const Tree beforeSwap = ReadTree(in.prefix);
    const auto swap = in.Run("quintrel", "iraq");
    EXPECT_EQ(swap.status, c.swapStatus) << swap.err;
    EXPECT_NE(swap.err.find(c.swapSays), std::string::npos) << swap.err;
    if (c.nothingWritten) {
        EXPECT_EQ(Differences(beforeSwap, ReadTree(in.prefix)), "");
    }
}

const Place kCyrillicF18 = {"C:\\\\\\x418\\x433\\x440\\x44b\\\\JF18",
                            "\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b/JF18"};

INSTANTIATE_TEST_SUITE_P(
    Installations, Refused,
    ::testing::Values(
        // Cyrillic under code page 1252: read with loss, the paths would be "?".
        Refusal{"cyrillic1252", [](Installation& in) { in.Move(in.f18, kCyrillicF18); }, 1,
                "  JF18's WorldPath holds characters that the ANSI code page 1252 cannot hold", 1,
                "JF18's theatre was not changed: JF18's registry value \"WorldPath\" holds "
                "characters that the ANSI code page 1252 cannot hold",
                true},
        // JF15's theatre is the folder the converter makes in JF18's.
        Refusal{"jf15InsideJf18",
                [](Installation& in) {
                    in.f15 = {"C:\\\\Games\\\\JF15\\\\iraq", "Games/JF15/iraq"};
                    in.Move(in.f15, {"C:\\\\Games\\\\JF18\\\\iraq", "Games/JF18/iraq"});
                },
                1, "Error in CreateIraqDirs  -202", 0, nullptr, false},
        Refusal{"shortTrn",
                [](Installation& in) {
                    fs::resize_file(in.Host(in.f15) / "iraq" / "iraq.trn", 5000000);
                },
                1, "Error in CreateNewSmpFile  -309", 0, nullptr, false},
        Refusal{"anotherOwner",
                [](Installation& in) { EXPECT_EQ(::chown(in.prefix.c_str(), 65534, 65534), 0); }, 2,
                "is not owned by you", 2, "is not owned by you", true, true},
        Refusal{"brokenDriveC",
                [](Installation& in) {
                    fs::remove(in.prefix + "/dosdevices/c:");
                    fs::create_symlink("../drive_d", in.prefix + "/dosdevices/c:");
                },
                2, "drive C: of the Wine prefix", 2, "drive C: of the Wine prefix", true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
