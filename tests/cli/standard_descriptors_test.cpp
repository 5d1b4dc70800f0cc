// A program started without standard input, output or error (`>&-`) must
// not hand that number to the first file it opens: the lock file then got
// the log, and a run that wrote nowhere said it had.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/prefixes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "zrv_version.h"

using testsupport::Outcome;
namespace fs = std::filesystem;

namespace {

struct Closed {
    const char* redirect;  // the shell's words that close the descriptor
    int status;
    bool logShown;
    std::string err;
};

// An undo with nothing to undo in an installation without a conversion: it
// takes the lock, writes a log line and a message, and changes nothing else.
TEST(StandardDescriptors, AProgramStartedWithoutOneWritesNothingIntoItsFiles) {
    const testsupport::TempDir dir{"closed"};
    const fs::path prefix = fs::path(dir.Path()) / "pfx";
    clitest::MakePrefix(prefix, false, true, false);
    const fs::path jf18 = prefix / "drive_c/Games/JF18";
    fs::create_directories(jf18 / "ncape");
    const std::string nothing =
        "There is nothing to undo: JF18 has no converted theatre in\nC:\\Games\\JF18\\iraq\\ (" +
        (prefix / "drive_c/Games/JF18/iraq/").string() + ")\n";
    const std::string noLog =
        "zrv-iraq: the log could not be written to standard output: Bad file descriptor\n";
    const Closed cases[] = {
        {"<&-", 0, true, nothing},
        // The log cannot be written: the run says so, as with a full disk.
        {">&-", 3, false, nothing + noLog},
        {"2>&-", 0, true, ""},
    };
    for (const Closed& c : cases) {
        testsupport::RunOptions options;
        options.wrapper = {"sh", "-c", std::string("exec \"$@\" ") + c.redirect, "sh"};
        const Outcome run = testsupport::RunProgram(
            "zrv-iraq", {"--uninstall", "--prefix", prefix.string()}, options);
        EXPECT_EQ(run.status, c.status) << c.redirect;
        EXPECT_EQ(run.out,
                  c.logShown ? "Undo: giving JF18 back as it was before the conversion\n" : "")
            << c.redirect;
        EXPECT_EQ(run.err, c.err) << c.redirect;
        EXPECT_EQ(testsupport::ReadText((jf18 / "Zorvane.lock").string()), "") << c.redirect;
    }
}

// Every program starts as usual with the others closed.
TEST(StandardDescriptors, EveryProgramRunsWithInputAndErrorClosed) {
    for (const char* name : {"zrv-iraq", "quintrel", "ccat", "theatre-sample", "theatre-preview"}) {
        testsupport::RunOptions options;
        options.wrapper = {"sh", "-c", "exec \"$@\" <&- 2>&-", "sh"};
        const Outcome run = testsupport::RunProgram(name, {"--version"}, options);
        EXPECT_EQ(run.status, 0) << name;
        const std::string first =
            std::string(name) + " (Zorvane theatre tools) " ZRV_VERSION_TEXT "\n";
        EXPECT_EQ(run.out.substr(0, first.size()), first) << name;
    }
}

}  // namespace
