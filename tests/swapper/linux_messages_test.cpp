// The Linux programs' messages that send the player to a program or name a
// path: each names the Linux command as it is typed, and beside each Windows
// path the host path where the player finds it in the prefix.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installation/run_lock.h"
#include "platform/run_lock.h"
#include "tests/support/run_program.h"
#include "tests/swapper/installation.h"

using swappertest::Installation;
using testsupport::Outcome;
using testsupport::RunProgram;
using testsupport::Scratch;

namespace {

// "C:\t\F18\iraq\" with its host path after it, as the programs show it.
std::string Both(const Scratch& s, const std::string& relative) {
    // The scratch folder is C:\t to the programs and drive_c/t to the host, so `relative` must be
    // a path below it. Only the host half has its backslashes turned; a trailing one becomes a
    // trailing slash, as in "F18\iraq\" and "F18/iraq/".
    std::string host = s.PrefixDir() + "/drive_c/t/" + relative;
    for (char& c : host)
        if (c == '\\') c = '/';
    return s.Win(relative) + " (" + host + ")";
}

// `arrange` and `err` are functions because the table is built before any Scratch exists, and the
// paths they use are known only from a live one.
struct MessageCase {
    const char* name;
    std::function<void(Scratch&, Installation&)> arrange;
    const char* program;
    std::vector<std::string> args;
    int status;
    // The whole standard error, from the scratch installation.
    std::function<std::string(const Scratch&)> err;
};

// A failed ASSERT leaves only this helper, not the test that called it, so the test runs on with
// the file still there.
void Remove(Scratch& s, const std::string& relative) {
    ASSERT_EQ(std::remove(s.Local(relative).c_str()), 0) << relative;
}

const MessageCase kCases[] = {
    {"SwapBeforeTheConverter",
     [](Scratch& s, Installation&) { std::filesystem::remove_all(s.Local("F18\\iraq\\")); },
     "quintrel",
     {"iraq"},
     1,
     [](const Scratch& s) {
         // The whole theatre folder is gone, so the player is sent to the converter for a first
         // run.
         return "JF18's theatre was not changed:\n" + Both(s, "F18\\iraq\\") +
                "\ndoes not exist. Run zrv-iraq first.\n";
     }},
    {"SwapToAnIncompleteTheatre",
     [](Scratch& s, Installation&) { Remove(s, "F18\\iraq\\iraq.ins"); },
     "quintrel",
     {"iraq"},
     1,
     [](const Scratch& s) {
         // Here the folder exists but lacks one converted file, which gives a message of its own:
         // it names the file and asks for another run.
         return "JF18's theatre was not changed: the converted theatre in\n" +
                Both(s, "F18\\iraq\\") +
                "\nis not complete (iraq.ins is missing). Run zrv-iraq again.\n";
     }},
    // Refused with status 1 (it was 0, with a note): a switch two thirds
    // done is no switch the player asked for.
    {"SwapWithoutADataFile",
     [](Scratch& s, Installation&) { Remove(s, "F18\\iraq\\ncapelab.dat"); },
     "quintrel",
     {"iraq"},
     1,
     [](const Scratch& s) {
         return "The theatre iraq lacks its data file ncapelab.dat, which goes into\n" +
                Both(s, "F18\\iraq\\") +
                "\n(placed there by hand: the converter does not make it). Switched without it, "
                "JF18 would keep ncape's copies in\n" +
                Both(s, "F18\\data\\") +
                "\nJF18's theatre was not changed. To switch to iraq all the same, run quintrel "
                "with --without-data-files.\n";
     }},
    {"SwapWithoutADataFileWhenAsked",
     [](Scratch& s, Installation&) { Remove(s, "F18\\iraq\\ncapelab.dat"); },
     "quintrel",
     {"--without-data-files", "iraq"},
     0,
     [](const Scratch& s) {
         return "JF18's theatre is now iraq, but ncapelab.dat was not switched: missing from\n" +
                Both(s, "F18\\iraq\\") + "\nJF18 keeps ncape's copies in\n" +
                Both(s, "F18\\data\\") +
                "\nPlace it into the theatre's folder by hand, then switch to iraq again.\n";
     }},
    {"UndoWhileTheConvertedTheatreIsActive",
     [](Scratch&, Installation& f) { f.MakeActive("iraq"); },
     "zrv-iraq",
     {"--uninstall"},
     1,
     [](const Scratch&) {
         // The uninstall is refused while the registry points into the theatre it would remove, so
         // the player has to switch back to ncape first.
         return std::string(
             "The converted theatre \"iraq\" is JF18's active theatre: run 'quintrel ncape' "
             "first. Nothing was changed.\n");
     }},
};

class LinuxMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(LinuxMessages, NameTheLinuxProgramAndTheHostPath) {
    Scratch s;
    Installation f(s);
    GetParam().arrange(s, f);
    std::vector<std::string> args = {"--prefix", s.PrefixDir()};
    // The prefix goes before the case's own arguments, as in: quintrel --prefix <folder> iraq.
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const Outcome run = RunProgram(GetParam().program, args);
    EXPECT_EQ(run.status, GetParam().status) << run.err;
    // Compares the whole of standard error, so an extra line fails the case as surely as a wrong
    // one.
    EXPECT_EQ(run.err, GetParam().err(s));
}

// The case names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, LinuxMessages, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The lock's messages come from both programs; another process holds it here.
TEST(LinuxMessagesLock, BusyNamesTheLinuxProgramsAndTheHostFolder) {
    Scratch s;
    Installation f(s);
    platform::RunLock held;
    ASSERT_EQ(held.Acquire(s.Win("F18\\").c_str(), installation::kRunLockName, 0),
              platform::RunLock::Result::Locked);
    for (const char* program : {"quintrel", "zrv-iraq"}) {
        const Outcome run = RunProgram(
            program, {"--prefix", s.PrefixDir(), program[0] == 'q' ? "iraq" : "--uninstall"});
        EXPECT_EQ(run.status, 1) << program;
        EXPECT_EQ(run.err, "Another run of zrv-iraq or quintrel is changing\n" + Both(s, "F18\\") +
                               "\nNothing was changed. Try again when it has finished.\n")
            << program;
    }
}

TEST(LinuxMessagesLock, AFailedLockNamesTheHostFile) {
    Scratch s;
    Installation f(s);
    // A folder where the lock file goes: no one can open it as a file, root included.
    s.MakeDirs("F18\\Zorvane.lock\\");
    const Outcome run = RunProgram("quintrel", {"--prefix", s.PrefixDir(), "iraq"});
    EXPECT_EQ(run.status, 1);
    const std::string start = "Cannot lock\n" + Both(s, "F18\\Zorvane.lock") + "\n";
    EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
}

// --status names each data file the converted theatre lacks and the host
// folder it goes into, whichever theatre is active.
TEST(LinuxMessagesStatus, NamesEachMissingDataFileAndItsHostFolder) {
    Scratch s;
    Installation f(s);
    // Two of the three data files go; ncapelab.dat stays, to show that a file that is present is
    // not listed.
    Remove(s, "F18\\iraq\\fence.dat");
    Remove(s, "F18\\iraq\\sdefmape.bmp");
    const std::string place = "               missing from the theatre: place ";
    const std::string folder = s.PrefixDir() + "/drive_c/t/F18/iraq/";
    Outcome run = RunProgram("quintrel", {"--prefix", s.PrefixDir(), "--status"});
    // With ncape active the gaps in iraq are only reported: the files in use still match their
    // theatre, so the status stays 0.
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* name : {"fence.dat", "sdefmape.bmp"})
        EXPECT_NE(
            run.out.find(place + name + " by hand into " + folder + " before 'quintrel iraq'\n"),
            std::string::npos)
            << name << "\n"
            << run.out;
    EXPECT_EQ(run.out.find("place ncapelab.dat"), std::string::npos) << run.out;

    // MakeActive writes the data folder from generated bytes, not from the theatre's copies, so it
    // works with two of those missing. Now the active theatre lacks its own files, which turns the
    // status to 1 and changes the advice to running quintrel again.
    f.MakeActive("iraq");
    run = RunProgram("quintrel", {"--prefix", s.PrefixDir(), "--status"});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("  fence.dat    does not match: " + s.Win("F18\\iraq\\fence.dat") +
                           " is missing\n" + place + "fence.dat by hand into " + folder +
                           ", then run quintrel again\n"),
              std::string::npos)
        << run.out;
}

}  // namespace
