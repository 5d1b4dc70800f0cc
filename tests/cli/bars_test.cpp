// The progress bars on a terminal: paced to ten redraws a second, always
// ending on the final state, one line each whatever the terminal's width,
// and not drawn at all under -q or on a terminal that takes no cursor
// movements.
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/terminal_dialog.h"
#include "tests/cli/prefixes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

using std::chrono::milliseconds;
using testsupport::Outcome;
using testsupport::RunOptions;
using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

constexpr const char* kErase = "\x1b[";

// The lines a terminal was sent, each without the cursor movements and
// erasures ("\x1b[12F\x1b[J") that begin it.
std::vector<std::string> ShownLines(const std::string& shown) {
    static const std::regex control("\x1b\\[[0-9]*[A-Za-z]");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = shown.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = shown.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::regex_replace(line, control, ""));
    }
    return lines;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A TerminalDialog drawing on a pseudo-terminal with a clock the test moves.
class PacedBars : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TERM", "xterm", 1);
        ::unsetenv("COLUMNS");
        ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        terminal_ = ::fdopen(slave_, "w");
        log_ = std::tmpfile();
        reader_ = std::thread([this] {
            char block[4096];
            for (ssize_t n; (n = ::read(master_, block, sizeof block)) > 0;)
                shown_.append(block, n);
        });
    }
    // What the terminal was sent, once the dialog is done.
    const std::string& Shown() {
        std::fclose(terminal_);
        reader_.join();
        ::close(master_);
        return shown_;
    }
    void TearDown() override {
        std::fclose(log_);
        ::unsetenv("COLUMNS");
    }

    terminal::TerminalDialog::Clock Clock() {
        return [this] { return std::chrono::steady_clock::time_point(now_); };
    }

    int master_ = -1, slave_ = -1;
    FILE* terminal_ = nullptr;
    FILE* log_ = nullptr;
    std::thread reader_;
    std::string shown_;
    milliseconds now_{1000};
};

TEST_F(PacedBars, TenSecondsOfMovesAreAboutAHundredRedrawsEndingOnTheLast) {
    {
        terminal::TerminalDialog dialog({{1, "Step 1"}, {2, "Step 2"}}, log_, terminal_, Clock());
        dialog.SetRange(1, 0, 10000);
        for (int pos = 1; pos <= 9999; ++pos) {  // one move a millisecond
            now_ += milliseconds(1);
            dialog.SetPos(1, pos);
        }
        dialog.Finish();
    }
    const std::string& shown = Shown();
    const int redraws = Count(shown, kErase) / 2;  // each erases with two sequences
    EXPECT_GE(redraws, 95);
    EXPECT_LE(redraws, 102);
    const std::string last = shown.substr(shown.rfind("\x1b[J") + 3);
    EXPECT_NE(last.find("Step 1 [#######################################.]  99%"),
              std::string::npos)
        << last;
}

TEST_F(PacedBars, AFastStepStillShowsItsEndAndTheFinalState) {
    {
        terminal::TerminalDialog dialog({{1, "Step 1"}, {2, "Step 2"}}, log_, terminal_, Clock());
        dialog.SetRange(1, 0, 5000);
        for (int pos = 1; pos <= 5000; ++pos) dialog.SetPos(1, pos);  // no time passes
        dialog.SetRange(2, 0, 40);
        dialog.SetPos(2, 10);
    }  // the destructor finishes
    const std::string& shown = Shown();
    EXPECT_EQ(Count(shown, "\x1b[J"), 2) << "the filled bar, then the final state";
    const std::string last = shown.substr(shown.rfind("\x1b[J") + 3);
    EXPECT_NE(last.find("Step 1 [########################################] 100%"),
              std::string::npos)
        << last;
    EXPECT_NE(last.find("Step 2 [##########..............................]  25%"),
              std::string::npos)
        << last;
}

struct WidthCase {
    const char* name;
    unsigned short columns;       // what the terminal reports; 0: nothing
    const char* columnsVariable;  // $COLUMNS, unset when null
    std::size_t widest;           // the longest line that fits
    const char* line;             // how bar 12 is drawn at a quarter
};

class BarsOnATerminalOfWidth : public PacedBars, public ::testing::WithParamInterface<WidthCase> {};

// The terminal's own width first, $COLUMNS where it reports none; the bar
// shrinks to leave the last column free, and a line too wide even without
// its bar is cut rather than wrapped.
TEST_P(BarsOnATerminalOfWidth, DrawsEachBarOnOneLine) {
    const WidthCase& c = GetParam();
    struct winsize size = {};
    size.ws_row = c.columns > 0 ? 24 : 0;
    size.ws_col = c.columns;
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0);
    if (c.columnsVariable != nullptr) ::setenv("COLUMNS", c.columnsVariable, 1);
    {
        terminal::TerminalDialog dialog({{1, "Step 1"}, {12, "Step 12"}}, log_, terminal_, Clock());
        dialog.SetRange(1, 0, 40);
        dialog.SetPos(1, 40);
        dialog.SetRange(12, 0, 40);
        dialog.SetPos(12, 10);
    }
    const std::vector<std::string> lines = ShownLines(Shown());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), c.line);
    for (const std::string& line : lines) EXPECT_LE(line.size(), c.widest) << '"' << line << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Widths, BarsOnATerminalOfWidth,
    ::testing::Values(
        WidthCase{"Wide", 120, nullptr, 119,
                  "Step 12 [##########..............................]  25%"},
        WidthCase{"FortyColumns", 40, nullptr, 39, "Step 12 [######..................]  25%"},
        WidthCase{"TheTerminalBeforeColumns", 40, "200", 39,
                  "Step 12 [######..................]  25%"},
        WidthCase{"ColumnsWithoutASize", 0, "30", 29, "Step 12 [###...........]  25%"},
        WidthCase{"ColumnsNotANumber", 0, "wide", 55,
                  "Step 12 [##########..............................]  25%"},
        WidthCase{"NoRoomForTheBar", 16, nullptr, 15, "Step 12 []  25%"},
        WidthCase{"NoRoomForThePercentage", 12, nullptr, 11, "Step 12 [] "}),
    [](const auto& info) { return std::string(info.param.name); });

// zrv-iraq on a prefix where Step 1 fails: the bars are drawn (and erased
// for the message) only on a terminal that takes cursor movements and
// without -q; the message is shown in every case.
class ConverterOnATerminal : public ::testing::Test {
protected:
    void SetUp() override { clitest::MakePrefix(prefix_, false, true, false); }
    // zrv-iraq with standard error a terminal of type `term`.
    Outcome Run(const char* term, bool quiet) const {
        std::vector<std::string> args = {"--prefix", prefix_};
        if (quiet) args.push_back("-q");
        RunOptions options;
        options.env = {std::string("TERM=") + term};
        options.terminalError = true;
        return RunProgram("zrv-iraq", args, options);
    }
    const TempDir dir_{"bars"};
    const std::string prefix_ = dir_.Path();
};

// In a pane 40 columns wide every one of the twelve bars stays on its line.
TEST_F(ConverterOnATerminal, FitsItsBarsToAFortyColumnTerminal) {
    RunOptions options;
    options.env = {"TERM=xterm", "COLUMNS"};
    options.terminalError = true;
    options.terminalColumns = 40;
    const Outcome run = RunProgram("zrv-iraq", {"--prefix", prefix_}, options);
    EXPECT_EQ(run.status, 1);
    static const std::regex bar(R"(^ ?Step \d+ \[)");
    int bars = 0;
    for (const std::string& line : ShownLines(run.err)) {
        EXPECT_LE(line.size(), 39u) << '"' << line << '"';
        if (std::regex_search(line, bar)) ++bars;
    }
    EXPECT_GE(bars, 12) << run.err;
    EXPECT_NE(run.err.find("Step 12 [........................]"), std::string::npos) << run.err;
}

TEST_F(ConverterOnATerminal, DrawsBarsOnlyWhereTheyCanBeRedrawn) {
    const Outcome drawn = Run("xterm", false);
    EXPECT_EQ(drawn.status, 1);
    EXPECT_NE(drawn.err.find(kErase), std::string::npos) << drawn.err;
    EXPECT_NE(drawn.err.find("Step 12 ["), std::string::npos) << drawn.err;

    for (const auto& [term, quiet] : {std::pair{"dumb", false}, std::pair{"xterm", true}}) {
        const Outcome plain = Run(term, quiet);
        EXPECT_EQ(plain.status, 1) << term;
        EXPECT_EQ(plain.err, "Error in GetRegistryInfo\r\n") << term << (quiet ? " -q" : "");
        EXPECT_EQ(plain.out, drawn.out) << "the log lines are the same";
    }
}

}  // namespace
