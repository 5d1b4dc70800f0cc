// quintrel end to end: the program run on a scratch prefix, its exit status,
// its output, and what it leaves in the registry and on disk.
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/swapper/installation.h"

using swappertest::DataFile;
using swappertest::Installation;
using swappertest::kDataFiles;
using testsupport::Arch;
using testsupport::Outcome;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::Scratch;

namespace {

// Runs quintrel with `args`. With `terminalInput` standard input is a
// terminal that has been sent that text; else it is /dev/null.
Outcome RunQuintrel(std::vector<std::string> args, const std::string* terminalInput = nullptr) {
    RunOptions options;
    options.terminalInput = terminalInput;
    return RunProgram("quintrel", std::move(args), options);
}

// Takes "iraq" or "ncape" only: another name would be checked against ncape's mission folder and
// side names. The checks read the registry and the files themselves, so a run that merely reports
// success does not pass.
void ExpectActive(const Installation& f, const std::string& theatre) {
    const bool iraq = theatre == "iraq";
    EXPECT_EQ(f.Value("WorldPath"), f.WinDir() + theatre + "\\");
    EXPECT_EQ(f.Value("terrain"), f.WinDir() + theatre + "\\");
    EXPECT_EQ(f.Value("WorldName"), theatre);
    // The mission folder does not follow the theatre's name as the other two paths do: iraq has
    // iraqMission\, ncape plain Mission\.
    EXPECT_EQ(f.Value("mission"), f.WinDir() + (iraq ? "iraqMission\\" : "Mission\\"));
    for (const char* name : kDataFiles)
        EXPECT_EQ(f.s.Read(f.Dir() + "data\\" + name), DataFile(theatre, name)) << name;
    // The whole file is compared, so a byte changed outside the side names fails too. The expected
    // bytes start from a fresh Wrapper() each time, which also shows up anything an earlier switch
    // left behind.
    EXPECT_EQ(f.s.Read(f.Dir() + "wrapper.dll"),
              swappertest::Patched(swappertest::Wrapper(), swappertest::kKeyOffset,
                                   iraq ? swappertest::IraqTable() : swappertest::NcapeTable()));
}

// The parameter is the kind of prefix. The TEST(Cli, ...) cases further down do not use this
// fixture; gtest lists the parameterised ones as Prefixes/Cli, so the two groups do not clash.
class Cli : public ::testing::TestWithParam<Arch> {};

// One installation goes through four states in turn: ncape as set up, iraq, iraq with damage, and
// ncape again. Each step builds on the one before, so they cannot be reordered.
TEST_P(Cli, SwitchesBothWaysAndStatusTellsTheTruth) {
    Scratch s(GetParam());
    Installation f(s);

    // The installation must agree with itself before the first switch, or the later mismatches
    // would prove nothing.
    Outcome status = RunQuintrel({"--prefix", s.PrefixDir(), "--status"});
    EXPECT_EQ(status.status, 0) << status.out << status.err;
    EXPECT_NE(status.out.find("JF18 theatre: ncape"), std::string::npos) << status.out;
    EXPECT_EQ(status.out.find("does not match"), std::string::npos) << status.out;

    Outcome run = RunQuintrel({"--prefix", s.PrefixDir(), "iraq"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectActive(f, "iraq");
    // The joined form --prefix=DIR is used here, the form with two arguments elsewhere, so both
    // stay covered.
    status = RunQuintrel({"--prefix=" + s.PrefixDir(), "--status"});
    EXPECT_EQ(status.status, 0) << status.out;
    EXPECT_NE(status.out.find("JF18 theatre: iraq"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("Kuwait, Saudi Arabia, Iran, Iraq (iraq): matches"),
              std::string::npos)
        << status.out;

    // A data file that differs from the theatre's copy, and the wrong side names.
    s.Write(f.Dir() + "data\\fence.dat", "stale");
    // The registry still says iraq, so ncape's side names make wrapper.dll disagree with it. The
    // program is expected to recognise whose names they are, printing (ncape), and still to count
    // them as a mismatch.
    s.Patch(f.Dir() + "wrapper.dll", swappertest::kKeyOffset + 32, swappertest::NcapeTable());
    status = RunQuintrel({"--prefix", s.PrefixDir(), "--status"});
    EXPECT_EQ(status.status, 1);
    EXPECT_NE(status.out.find("fence.dat    does not match"), std::string::npos) << status.out;
    // Files are judged one by one: the stale fence.dat must not spoil the line of its untouched
    // neighbour.
    EXPECT_NE(status.out.find("ncapelab.dat matches"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("(ncape): does not match"), std::string::npos) << status.out;

    ::setenv("WINEPREFIX", s.PrefixDir().c_str(), 1);
    // With no --prefix the program has to take the prefix from WINEPREFIX. The variable is removed
    // right after the run, before the expectations, so that later tests in this process do not
    // inherit it.
    run = RunQuintrel({"ncape"});
    ::unsetenv("WINEPREFIX");
    EXPECT_EQ(run.status, 0) << run.err;
    // This also proves the damage repaired: the stale fence.dat and the misplaced side names are
    // both overwritten by the switch.
    ExpectActive(f, "ncape");
}

INSTANTIATE_TEST_SUITE_P(Prefixes, Cli, ::testing::Values(Arch::Win32, Arch::Win64),
                         [](const auto& info) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // and they must differ from each other.
                             return std::string(info.param == Arch::Win32 ? "win32" : "win64");
                         });

TEST(Cli, MessagesGoToStandardErrorOneALineWithStatusOne) {
    Scratch s;
    Installation f(s);
    s.DeleteKey(swappertest::kF18Key);
    Outcome run = RunQuintrel({"--prefix", s.PrefixDir(), "iraq"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Quintrel error code -001 : no registry for JF18 \n");
    EXPECT_EQ(run.out, "");

    // Setting up a second installation on the same scratch prefix brings the deleted key back, so
    // wrapper.dll is the only thing lacking in the next run. The paths from `f` still hold.
    Installation again(s);
    ::remove(s.Local(f.Dir() + "wrapper.dll").c_str());
    run = RunQuintrel({"--prefix", s.PrefixDir(), "iraq"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Trouble finding wrapper.dll\n");
    EXPECT_EQ(f.Value("WorldName"), "ncape") << "found missing before anything was changed";

    // For --status a missing wrapper.dll is a finding, not a failure to run: it is told on
    // standard output, among the other lines, with status 1.
    run = RunQuintrel({"--prefix", s.PrefixDir(), "--status"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("wrapper.dll  side names cannot be read: does not match"),
              std::string::npos)
        << run.out;
}

// --status says whether the converted theatre is whole: each of the
// converter's files there, at the size its format gives it.
TEST(Cli, StatusTellsWhetherTheConvertedTheatreIsComplete) {
    Scratch s;
    Installation f(s);
    // An assertion, because the rest depends on iraq being active: an incomplete converted theatre
    // affects the exit status only then.
    ASSERT_EQ(RunQuintrel({"--prefix", s.PrefixDir(), "iraq"}).status, 0);
    Outcome run = RunQuintrel({"--prefix", s.PrefixDir(), "--status"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("  converted    " + f.WinDir() +
                           "iraq\\: complete, as the conversion left it\n"),
              std::string::npos)
        << run.out;

    ::remove(s.Local(f.Dir() + "iraq\\iraq.ins").c_str());
    run = RunQuintrel({"--prefix", s.PrefixDir(), "--status"});
    EXPECT_EQ(run.status, 1) << "iraq is active but not whole";
    EXPECT_NE(run.out.find("  converted    " + f.WinDir() +
                           "iraq\\: not complete (iraq.ins is missing); run zrv-iraq\n"),
              std::string::npos)
        << run.out;
    // With JF18's own theatre active the converted one is only reported.
    f.MakeActive("ncape");
    // iraq.ins is still missing here; status 0 comes solely from ncape being the active theatre.
    EXPECT_EQ(RunQuintrel({"--prefix", s.PrefixDir(), "--status"}).status, 0);
}

// A theatre without its data files is refused with status 1, nothing
// changed; --without-data-files switches it all the same, JF18 keeping its
// own copies of the files.
TEST(Cli, WithoutTheDataFilesSwitchesOnlyWithTheOption) {
    Scratch s;
    Installation f(s);
    // The copies are removed from the theatre's own folder. Those in data\, which JF18 uses, stay.
    for (const char* name : kDataFiles) ::remove(s.Local(f.Dir() + "iraq\\" + name).c_str());
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");
    Outcome run = RunQuintrel({"--prefix", s.PrefixDir(), "iraq"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("lacks its data files fence.dat, ncapelab.dat and sdefmape.bmp"),
              std::string::npos)
        << run.err;
    ExpectActive(f, "ncape");
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), wrapper);

    // A switch with the option ends with status 0 and yet writes to standard error, so a caller
    // cannot take text there as a sign of failure.
    run = RunQuintrel({"--prefix", s.PrefixDir(), "--without-data-files", "iraq"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("JF18's theatre is now iraq, but fence.dat, ncapelab.dat and "
                           "sdefmape.bmp were not switched"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(f.Value("WorldName"), "iraq");
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile("ncape", name)) << name;
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"),
              swappertest::Patched(swappertest::Wrapper(), swappertest::kKeyOffset,
                                   swappertest::IraqTable()));
}

// A theatre the player edited, one with no record of ours, and one never
// converted: the first two are switched and said to be what they are.
TEST(Cli, StatusTellsWhoMadeTheTheatreAndWhatChanged) {
    // `said` is only the end of the expected line, since the Windows folder before it is known
    // once the installation exists. `swapStatus` is the exit status of a switch to iraq tried
    // afterwards.
    struct Case {
        const char* label;
        std::function<void(Scratch&, const Installation&)> change;
        const char* said;
        int swapStatus;
    };
    // Overwriting one byte in place keeps the size of iraq.ins, so the theatre still counts as
    // complete and the change has to be found by other means than the size.
    const Case cases[] = {
        {"edited",
         [](Scratch& s, const Installation& f) { s.Patch(f.Dir() + "iraq\\iraq.ins", 0, {'X'}); },
         "iraq\\: complete; changed since the conversion: iraq.ins\n", 0},
        {"madeElsewhere",
         [](Scratch& s, const Installation& f) {
             ::remove(s.Local(f.Dir() + "iraq\\backup\\record.txt").c_str());
         },
         "iraq\\: complete, but not proven a conversion of ours (it has no record of one)\n", 0},
        {"neverConverted",
         [](Scratch& s, const Installation& f) {
             std::filesystem::remove_all(s.Local(f.Dir() + "iraq"));
         },
         "iraq\\: not converted; run zrv-iraq\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new prefix for each case, so that one case's change does not carry over into the next.
        Scratch s;
        Installation f(s);
        c.change(s, f);
        // The exit status is not checked here: ncape is active, and these cases are about what is
        // said of iraq.
        const Outcome run = RunQuintrel({"--prefix", s.PrefixDir(), "--status"});
        EXPECT_NE(run.out.find("  converted    " + f.WinDir() + c.said), std::string::npos)
            << run.out;
        EXPECT_EQ(RunQuintrel({"--prefix", s.PrefixDir(), "iraq"}).status, c.swapStatus);
    }
}

// No prefix is passed and no installation made: listing must work without either.
TEST(Cli, ListsTheEntriesInTheDialogsOrder) {
    Scratch s;
    Outcome run = RunQuintrel({"--list"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "iraq\nncape\n");
}

struct UsageCase {
    const char* label;
    // The table is built before any Scratch exists, hence the placeholder.
    std::vector<std::string> args;  // "@" stands for the scratch prefix
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of UsageCase.
// Without it a failure would print the raw bytes of the object.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.label; }

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

// Status 2 marks a call that cannot be carried out as given, against 1 for a refused switch or a
// mismatch.
TEST_P(CliUsage, ChangesNothingAndExitsWithTwo) {
    Scratch s;
    Installation f(s);
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) args.push_back(arg == "@" ? s.PrefixDir() : arg);
    const Outcome run = RunQuintrel(args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err, "");
    EXPECT_EQ(f.Value("WorldName"), "ncape");
    EXPECT_EQ(s.Read(f.Dir() + "data\\fence.dat"), DataFile("ncape", "fence.dat"));
}

// "Iraq" is among the unknown names because names are matched with their case. The last case would
// be a question on a terminal; with /dev/null as input it is an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliUsage,
    ::testing::Values(UsageCase{"unknownTheatre", {"--prefix", "@", "Iraq"}},
                      UsageCase{"anotherUnknownTheatre", {"--prefix", "@", "gulf"}},
                      UsageCase{"twoTheatres", {"--prefix", "@", "iraq", "ncape"}},
                      UsageCase{"unknownOption", {"--prefix", "@", "--force", "iraq"}},
                      UsageCase{"theatreWithStatus", {"--prefix", "@", "--status", "iraq"}},
                      UsageCase{"withoutDataFilesWithStatus",
                                {"--prefix", "@", "--without-data-files", "--status"}},
                      UsageCase{"notAPrefix", {"--prefix", "/nonexistent/prefix", "iraq"}},
                      UsageCase{"noTheatreNoTerminal", {"--prefix", "@"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(CliUsage, NotAWinePrefixIsNamed) {
    Scratch s;
    // One level too deep: drive_c lies inside the prefix, while system.reg is looked for in the
    // folder given.
    const Outcome run = RunQuintrel({"--prefix", s.PrefixDir() + "/drive_c", "--status"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("system.reg"), std::string::npos) << run.err;
}

TEST(CliTerminal, OffersTheListAndTakesAChoice) {
    Scratch s(Arch::Win64);
    Installation f(s);
    // Three answers to one question: 3 is beyond the two entries, baghdad is no entry, and 1 takes
    // iraq. A wrong answer leads to another question, not to the end of the run.
    const std::string input = "3\nbaghdad\n1\n";
    const Outcome run = RunQuintrel({"--prefix", s.PrefixDir()}, &input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("  1  iraq\n  2  ncape\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"baghdad\" is not in the list."), std::string::npos) << run.out;
    ExpectActive(f, "iraq");

    const std::string byName = "ncape\n";
    EXPECT_EQ(RunQuintrel({"--prefix", s.PrefixDir()}, &byName).status, 0);
    ExpectActive(f, "ncape");
}

TEST(CliTerminal, CancelChangesNothing) {
    Scratch s;
    Installation f(s);
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");
    // An empty line is the cancel answer, and cancelling counts as success: status 0 with nothing
    // on standard error.
    const std::string empty = "\n";
    const Outcome run = RunQuintrel({"--prefix", s.PrefixDir()}, &empty);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(f.Value("WorldName"), "ncape");
    EXPECT_EQ(f.Value("WorldPath"), f.WinDir() + "ncape\\");
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), wrapper);
}

}  // namespace
