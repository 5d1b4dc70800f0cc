// The Linux programs as whole processes over a whole installation: output
// that goes nowhere, runs at the same time, and runs killed at each kind of
// system call that writes, followed by a normal run.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/reliability/installation.h"
#include "installation/backup_record.h"
#include "installation/converted_theatre.h"
#include "installation/theatre_layout.h"
#include "installation/game_keys.h"
#include "platform/temporary_name.h"
#include "swapper/SideNames.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

using testsupport::Outcome;
using testsupport::Output;
using testsupport::Process;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::Scratch;

namespace reliability {
namespace {

const char* const kConverterLog[] = {"Hello, from Zorvane", "Step 12 complete"};

std::vector<std::string> PrefixArgs(const Scratch& s) { return {"--prefix", s.PrefixDir()}; }

// The host path of the Windows path Win(relative).
std::string Host(const Scratch& s, const std::string& relative) {
    std::string host = s.PrefixDir() + "/drive_c/t/" + relative;
    for (char& c : host)
        if (c == '\\') c = '/';
    return host;
}

// `path` in single quotes as a shell reads it, each quote in it as '\''.
std::string InQuotes(const std::string& path) {
    std::string quoted;
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "'" + quoted + "'";
}

// What zrv-iraq says after its closing message when the conversion is done:
// the three data files, the host folder they go into and the next command,
// both paths quoted for the shell.
std::string NextSteps(const Scratch& s) {
    return "\n"
           "Next: the converter does not make the theatre's three data files, fence.dat,\n"
           "ncapelab.dat and sdefmape.bmp (Step 7 names sdefmape.bmp, but writes no\n"
           "bitmap). Place your own copies of them by hand into\n"
           "  " +
           InQuotes(Host(s, std::string(kF18Dir) + "iraq\\")) +
           "\n"
           "then make the new theatre JF18's active one:\n"
           "  quintrel --prefix " +
           InQuotes(s.PrefixDir()) + " iraq\n";
}

RunOptions WritingTo(Output output) {
    RunOptions options;
    options.output = output;
    return options;
}

RunOptions Under(std::vector<std::string> wrapper) {
    RunOptions options;
    options.wrapper = std::move(wrapper);
    return options;
}

// What a clean zrv-iraq run leaves in a fresh installation, found once.
const Snapshot& CleanCliRun() {
    static Snapshot clean;
    if (clean.empty()) {
        Scratch s;
        WriteInstallation(s);
        const Outcome run = RunProgram("zrv-iraq", PrefixArgs(s));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "Please run the Quintrel to complete the update\n" + NextSteps(s));
        clean = TakeSnapshot(s);
    }
    return clean;
}

// A prefix below a folder with a blank and a quote in its name: the closing
// paragraph's folder and command are each one word for the shell.
TEST(NextSteps, QuoteTheFolderAndThePrefixWithBlanks) {
    const testsupport::TempDir base("blanks");
    const std::string odd = base.Path() + "/Player's games";
    ASSERT_TRUE(std::filesystem::create_directory(odd));
    const char* saved = std::getenv("TMPDIR");
    const std::string savedTmpdir = saved != nullptr ? saved : "";
    ::setenv("TMPDIR", odd.c_str(), 1);
    {
        Scratch s;
        WriteInstallation(s);
        const Outcome run = RunProgram("zrv-iraq", PrefixArgs(s));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "Please run the Quintrel to complete the update\n" + NextSteps(s));
        EXPECT_NE(run.err.find("  '" + base.Path() + "/Player'\\''s games/"), std::string::npos)
            << run.err;
    }
    if (saved != nullptr)
        ::setenv("TMPDIR", savedTmpdir.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

struct ClosedOutputCase {
    const char* name;
    Output output;
    const char* reason;
};

class ClosedOutput : public ::testing::TestWithParam<ClosedOutputCase> {};

// The steps run to the end whatever happens to the log, and the lost log is
// reported: on standard error and in the exit status.
TEST_P(ClosedOutput, NeverStopsAConversion) {
    const Snapshot& clean = CleanCliRun();
    Scratch s;
    WriteInstallation(s);
    const Outcome run = RunProgram("zrv-iraq", PrefixArgs(s), WritingTo(GetParam().output));
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "Please run the Quintrel to complete the update\n" + NextSteps(s) +
                           "zrv-iraq: the log could not be written to standard output: " +
                           GetParam().reason + "\n");
    EXPECT_EQ(Differences(clean, TakeSnapshot(s)), "");
}

INSTANTIATE_TEST_SUITE_P(Outputs, ClosedOutput,
                         ::testing::Values(ClosedOutputCase{"ClosedPipe", Output::ClosedPipe,
                                                            "Broken pipe"},
                                           ClosedOutputCase{"FullDevice", Output::FullDevice,
                                                            "No space left on device"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two runs at once: the one that waited for the other may still find it at
// work when its wait is up (a slow or busy disk), and is then refused with
// nothing changed. True when `run` went ahead.
bool DoneOrRefusedAsBusy(const Scratch& s, const Outcome& run) {
    if (run.status == 0) return true;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Another run of zrv-iraq or quintrel is changing\n" + s.Win(kF18Dir) + " (" +
                           Host(s, kF18Dir) + ")" +
                           "\nNothing was changed. Try again when it has finished.\n");
    return false;
}

// Two converters on one installation: the second waits for the first or
// stops before its first step with the message; never do both write at once.
TEST(AtOnce, TwoConvertersTakeTurns) {
    const Snapshot& clean = CleanCliRun();
    Scratch s;
    WriteInstallation(s);
    for (int round = 0; round < 3; ++round) {
        Process first("zrv-iraq", PrefixArgs(s));
        Process second("zrv-iraq", PrefixArgs(s));
        int done = 0;
        for (Outcome run : {first.Wait(), second.Wait()}) {
            if (!DoneOrRefusedAsBusy(s, run)) continue;
            ++done;
            EXPECT_EQ(run.out.rfind(kConverterLog[0], 0), 0u);
        }
        EXPECT_GE(done, 1);
        EXPECT_EQ(Differences(clean, TakeSnapshot(s)), "");
    }
}

bool HaveStrace() {
    static const bool found = std::system("strace -V >/dev/null 2>&1") == 0;
    return found;
}

// How many calls of `syscall` a whole run makes, counted once per process.
int CallsInARun(const std::string& program, const std::vector<std::string>& args,
                const std::string& syscall, void (*prepare)(Scratch&)) {
    static std::map<std::string, int> counted;
    const std::string what = program + " " + syscall;
    if (counted.count(what) != 0) return counted[what];
    Scratch s;
    prepare(s);
    const std::string trace = s.PrefixDir() + "/calls.txt";
    std::vector<std::string> all = PrefixArgs(s);
    all.insert(all.end(), args.begin(), args.end());
    const Outcome run = RunProgram(
        program, all,
        Under({"strace", "-f", "-qq", "-e", "trace=" + syscall, "-e", "signal=none", "-o", trace}));
    EXPECT_EQ(run.status, 0) << run.err;
    // strace counts a kill's calls for each thread on its own: only the main
    // thread's count (its id, the process's, is the lowest) is repeatable,
    // whatever the workers and the sanitizers' threads do beside it.
    std::ifstream in(trace);
    std::map<long, int> callsOf;
    for (std::string line; std::getline(in, line);)
        if (line.find(syscall + "(") != std::string::npos) ++callsOf[std::stol(line)];
    std::remove(trace.c_str());
    return counted[what] = callsOf.empty() ? 0 : callsOf.begin()->second;
}

// Temporary files anywhere below `folder`, by name.
std::vector<std::string> TemporaryFilesBelow(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (platform::IsTemporaryName(entry.path().filename().c_str()))
            found.push_back(entry.path().string());
    return found;
}

// A kill at the `when`-th call of `syscall` (a fraction below 1: that part of
// the calls a whole run makes; -1: its last call).
struct KillCase {
    const char* syscall;
    double when;
};

std::string KillCaseName(const ::testing::TestParamInfo<KillCase>& info) {
    const double when = info.param.when;
    return std::string(info.param.syscall) + "_" +
           (when < 0   ? std::string("last")
            : when < 1 ? std::to_string(static_cast<int>(when * 100)) + "percent"
                       : std::to_string(static_cast<int>(when)));
}

int KillAt(const KillCase& c, int calls) {
    if (c.when < 0) return calls;
    if (c.when >= 1) return static_cast<int>(c.when);
    return std::max(1, static_cast<int>(std::lround(c.when * calls)));
}

std::vector<std::string> StraceKill(const KillCase& c, int at) {
    return testsupport::KilledAtCall(c.syscall, at);
}

class KilledConversion : public ::testing::TestWithParam<KillCase> {};

// Whatever call the kill meets, the next run leaves the installation byte for
// byte as a clean run does, with no temporary file anywhere.
TEST_P(KilledConversion, TheNextRunLeavesWhatACleanRunLeaves) {
    if (!HaveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
    const Snapshot& clean = CleanCliRun();
    const int calls = CallsInARun("zrv-iraq", {}, GetParam().syscall, WriteInstallation);
    const int at = KillAt(GetParam(), calls);
    ASSERT_LE(at, calls);
    Scratch s;
    WriteInstallation(s);
    const Outcome killed = RunProgram("zrv-iraq", PrefixArgs(s), Under(StraceKill(GetParam(), at)));
    EXPECT_EQ(killed.status, 128 + 9) << "call " << at << " of " << calls << ": " << killed.err;
    const Outcome next = RunProgram("zrv-iraq", PrefixArgs(s));
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(Differences(clean, TakeSnapshot(s)), "") << "killed at call " << at;
    EXPECT_EQ(TemporaryFilesBelow(s.PrefixDir()), std::vector<std::string>{});
}

// Step 4 writes JF18's three plug-ins' copies with writes 25 to 27.
INSTANTIATE_TEST_SUITE_P(Calls, KilledConversion,
                         ::testing::Values(KillCase{"mkdirat", 2}, KillCase{"openat", 0.3},
                                           KillCase{"openat", 0.6}, KillCase{"openat", 0.95},
                                           KillCase{"write", 0.1}, KillCase{"write", 0.5},
                                           KillCase{"write", 0.9}, KillCase{"write", 25},
                                           KillCase{"write", 26}, KillCase{"copy_file_range", 0.6},
                                           KillCase{"renameat", 3}, KillCase{"renameat", 0.8},
                                           KillCase{"linkat", 1}, KillCase{"linkat", 3}),
                         KillCaseName);

// A run killed at its first write of the road file, over a fresh
// installation or over a finished conversion: the theatre is never taken for
// a finished conversion, and the file is short, not padded to its size.
// A folder of the installation that is a link when a run starts (here the
// theatre's backup folder, moved elsewhere with a link in its place) is
// refused with its name before anything is written: not the record, not
// the lock file, not even the removal of a temporary file there.
TEST(LinkedPlaces, AreRefusedBeforeAnythingIsWritten) {
    Scratch s;
    WriteInstallation(s);
    ASSERT_EQ(RunProgram("zrv-iraq", PrefixArgs(s)).status, 0);
    const std::string backup = std::string(kIraq) + "backup";
    s.MakeDirs("Elsewhere");
    std::filesystem::rename(s.Local(backup), s.Local("Elsewhere\\backup"));
    ASSERT_EQ(::symlink(s.Local("Elsewhere\\backup").c_str(), s.Local(backup).c_str()), 0);
    s.Write("Elsewhere\\backup\\~zrv0a1b2c.tmp", "not the converter's to remove");
    std::filesystem::remove(s.Local(std::string(kF18Dir) + "Zorvane.lock"));
    const Snapshot before = TakeSnapshot(s);
    for (const char* undo : {"", "--uninstall"}) {
        SCOPED_TRACE(*undo ? undo : "convert");
        std::vector<std::string> args = PrefixArgs(s);
        if (*undo) args.push_back(undo);
        const Outcome run = RunProgram("zrv-iraq", args);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.err.rfind("The converter stopped:\n" + s.Win(backup) + "\\ (", 0), 0u)
            << run.err;
        EXPECT_NE(run.err.find(")\nis a link to another place."), std::string::npos) << run.err;
        EXPECT_EQ(Differences(before, TakeSnapshot(s)), "");
    }
}

TEST(KilledConversion, NeverLeavesATheatreThatPassesForFinished) {
    if (!HaveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
    Scratch s;
    WriteInstallation(s);
    const std::string install = s.Win(kF18Dir);
    const std::string rdu = std::string(kIraq) + "iraq.rdu";
    std::vector<std::string> atTheRoads = testsupport::KilledAtCall("pwrite64", 1);
    atTheRoads.insert(atTheRoads.end(), {"-P", s.Local(rdu)});
    std::string why;

    Outcome killed = RunProgram("zrv-iraq", PrefixArgs(s), Under(atTheRoads));
    EXPECT_EQ(killed.status, 128 + 9) << killed.err;
    EXPECT_LT(s.Size(rdu), installation::kC1uBytes);
    EXPECT_FALSE(installation::ConversionComplete(install.c_str(), &why));
    EXPECT_EQ(why, "the conversion did not finish");

    ASSERT_EQ(RunProgram("zrv-iraq", PrefixArgs(s)).status, 0);
    EXPECT_TRUE(installation::ConversionComplete(install.c_str(), &why)) << why;
    EXPECT_EQ(why, "");

    // Over the finished one: its mark goes before anything is rewritten.
    killed = RunProgram("zrv-iraq", PrefixArgs(s), Under(atTheRoads));
    EXPECT_EQ(killed.status, 128 + 9) << killed.err;
    EXPECT_FALSE(installation::ConversionComplete(install.c_str(), &why));
    EXPECT_EQ(why, "the conversion did not finish");

    // A finished one whose outputs changed since (the player's edit, which
    // is switched and named), or went (which is not).
    ASSERT_EQ(RunProgram("zrv-iraq", PrefixArgs(s)).status, 0);
    const uint8_t was = s.Read(rdu).at(1000);
    s.Patch(rdu, 1000, {static_cast<uint8_t>(was ^ 0x5a)});
    EXPECT_TRUE(installation::ConversionComplete(install.c_str(), &why)) << why;
    EXPECT_EQ(installation::CheckConvertedTheatre(install.c_str()).changed,
              std::vector<std::string>{"iraq.rdu"});
    s.Patch(rdu, 1000, {was});
    std::filesystem::remove(s.Local(std::string(kIraq) + "skypal.pcx"));
    EXPECT_FALSE(installation::ConversionComplete(install.c_str(), &why));
    EXPECT_EQ(why, "skypal.pcx is missing");
}

// ---- The swapper ----

constexpr const char* kDataNames[] = {"fence.dat", "ncapelab.dat", "sdefmape.bmp"};
constexpr const char* kValueNames[] = {"WorldPath", "terrain", "WorldName", "mission"};

Bytes Filled(std::size_t size, char fill) { return Bytes(size, static_cast<uint8_t>(fill)); }

// A converted installation with ncape active and the three data files
// placed in the converted theatre, as a player leaves it before the swapper.
void WriteConvertedInstallation(Scratch& s) {
    WriteInstallation(s);
    const Outcome converted = RunProgram("zrv-iraq", PrefixArgs(s));
    ASSERT_EQ(converted.status, 0) << converted.err;
    const std::string jf18 = kF18Dir;
    s.MakeDirs(jf18 + "Mission");
    for (std::size_t i = 0; i < 3; ++i) {
        s.Write(jf18 + "ncape\\" + kDataNames[i], Filled(5000 + 100 * i, 'n'));
        s.Write(jf18 + "data\\" + kDataNames[i], Filled(5000 + 100 * i, 'n'));
        s.Write(std::string(kIraq) + kDataNames[i], Filled(7000 + 100 * i, 'i'));
    }
    Bytes wrapper = Filled(900, 'w');
    wrapper.insert(wrapper.end(), std::begin(swapper::BriefingKeyEntry),
                   std::end(swapper::BriefingKeyEntry));
    wrapper.insert(wrapper.end(), std::begin(swapper::kNcapeSideNameTable),
                   std::end(swapper::kNcapeSideNameTable));
    wrapper.resize(wrapper.size() + 300, 'w');
    s.Write(jf18 + "wrapper.dll", wrapper);
    s.SetValue(installation::kF18Key, "terrain", s.Win(kNcape));
    s.SetValue(installation::kF18Key, "WorldName", "ncape");
    s.SetValue(installation::kF18Key, "mission", s.Win(jf18 + "Mission\\"));
}

// The installation's files and JF18's four values.
struct SwapState {
    Snapshot files;
    std::vector<std::string> values;
};

SwapState StateOf(const Scratch& s) {
    SwapState state{TakeSnapshot(s), {}};
    for (const char* name : kValueNames)
        state.values.push_back(s.Value(installation::kF18Key, name));
    return state;
}

std::vector<std::string> Args(const Scratch& s, const char* theatre) {
    std::vector<std::string> args = PrefixArgs(s);
    args.push_back(theatre);
    return args;
}

// What a clean "quintrel <theatre>" leaves, found once per theatre.
const SwapState& CleanSwap(const char* theatre) {
    static std::map<std::string, SwapState> clean;
    if (clean.count(theatre) == 0) {
        Scratch s;
        WriteConvertedInstallation(s);
        const Outcome run = RunProgram("quintrel", Args(s, theatre));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        clean[theatre] = StateOf(s);
    }
    return clean[theatre];
}

// Two swappers at once, one for each theatre: they take turns (or the one
// that waited is refused), so JF18 ends wholly in one theatre, never with the
// values of one and the files of the other.
TEST(AtOnce, TwoSwappersLeaveOneWholeTheatre) {
    const SwapState& iraq = CleanSwap("iraq");
    const SwapState& ncape = CleanSwap("ncape");
    Scratch s;
    WriteConvertedInstallation(s);
    for (int round = 0; round < 25; ++round) {
        Process toIraq("quintrel", Args(s, "iraq"));
        Process toNcape("quintrel", Args(s, "ncape"));
        int done = 0;
        for (Outcome run : {toIraq.Wait(), toNcape.Wait()}) {
            if (!DoneOrRefusedAsBusy(s, run)) continue;
            ++done;
            EXPECT_EQ(run.err, "");
        }
        EXPECT_GE(done, 1);
        const SwapState now = StateOf(s);
        // The clean runs' prefixes have their own root; only the shape matters.
        const bool isIraq = now.values == iraq.values ? true : false;
        EXPECT_TRUE(now.values == iraq.values || now.values == ncape.values)
            << now.values[0] << " " << now.values[2];
        EXPECT_EQ(Differences(isIraq ? iraq.files : ncape.files, now.files), "") << round;
    }
}

class KilledSwap : public ::testing::TestWithParam<KillCase> {};

// A swapper killed at any call that writes, then a normal run: JF18 as a
// clean run leaves it, registry included, and no temporary file anywhere.
TEST_P(KilledSwap, TheNextRunLeavesWhatACleanRunLeaves) {
    if (!HaveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
    const SwapState& clean = CleanSwap("iraq");
    const int calls =
        CallsInARun("quintrel", {"iraq"}, GetParam().syscall, WriteConvertedInstallation);
    const int at = KillAt(GetParam(), calls);
    ASSERT_LE(at, calls);
    Scratch s;
    WriteConvertedInstallation(s);
    const Outcome killed =
        RunProgram("quintrel", Args(s, "iraq"), Under(StraceKill(GetParam(), at)));
    EXPECT_EQ(killed.status, 128 + 9) << "call " << at << " of " << calls << ": " << killed.err;
    const Outcome next = RunProgram("quintrel", Args(s, "iraq"));
    EXPECT_EQ(next.status, 0) << next.err;
    const SwapState now = StateOf(s);
    EXPECT_EQ(Differences(clean.files, now.files), "") << "killed at call " << at;
    EXPECT_EQ(now.values, clean.values);
    EXPECT_EQ(TemporaryFilesBelow(s.PrefixDir()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Calls, KilledSwap,
                         ::testing::Values(KillCase{"openat", 0.5}, KillCase{"openat", 0.9},
                                           KillCase{"write", 0.2}, KillCase{"write", 0.6},
                                           KillCase{"write", -1}, KillCase{"copy_file_range", 1},
                                           KillCase{"copy_file_range", 3}, KillCase{"rename", 1},
                                           KillCase{"rename", 3}, KillCase{"rename", -1},
                                           KillCase{"fsync", 1}, KillCase{"fsync", -1}),
                         KillCaseName);

}  // namespace
}  // namespace reliability
