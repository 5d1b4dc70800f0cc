// Every program's options the way getopt_long users expect them: --version,
// --help in one pattern, and bad usage named on one line with the usage and
// exit status 2.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "zrv_version.h"

using testsupport::Outcome;
using testsupport::RunProgram;

namespace {

const char* const kPrograms[] = {"zrv-iraq", "quintrel", "ccat", "theatre-sample",
                                 "theatre-preview"};

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class EveryProgram : public ::testing::TestWithParam<const char*> {};

// The source folder, where ctest runs the suites from.
std::string SourceDir() {
    const char* env = std::getenv("ZRV_SOURCE_DIR");
    return env != nullptr ? env : ".";
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A value of the CPack configuration the build wrote: what the packages are named for.
std::string CPackValue(const std::string& name) {
    const std::string config = ReadAll(testsupport::ProgramPath("../CPackConfig.cmake"));
    const std::string key = "set(" + name + " \"";
    const std::size_t at = config.find(key);
    if (at == std::string::npos) return "";
    const std::size_t start = at + key.size();
    return config.substr(start, config.find('"', start) - start);
}

TEST_P(EveryProgram, PrintsItsVersionWithEitherOption) {
    const std::string name = GetParam();
    // The GNU form: the program, the product in brackets, the version; then
    // the copyright line of the package's copyright file.
    const std::string version = CPackValue("CPACK_PACKAGE_VERSION");
    ASSERT_FALSE(version.empty());
    const std::string copyright = "Copyright (C) 2026 Zorvane. All rights reserved.";
    EXPECT_NE(ReadAll(SourceDir() + "/docs/copyright").find(" " + copyright + "\n"),
              std::string::npos);
    for (const char* option : {"--version", "-V"}) {
        const Outcome run = RunProgram(name, {option});
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_EQ(run.out, name + " (Zorvane theatre tools) " + version + "\n" + copyright + "\n")
            << option;
        EXPECT_EQ(run.err, "") << option;
    }
}

// The release that project(VERSION) gives, the way the players' texts have it,
// and every package named for it.
TEST(Version, ThePackagesAreNamedForTheProgramsVersion) {
    EXPECT_STREQ(ZRV_VERSION_TEXT, "2.00.01");
    EXPECT_EQ(CPackValue("CPACK_PACKAGE_VERSION"), ZRV_VERSION_TEXT);
    EXPECT_EQ(CPackValue("CPACK_PACKAGE_FILE_NAME"),
              "zorvane-theatre-tools-" ZRV_VERSION_TEXT "-linux-x86_64");
}

TEST_P(EveryProgram, HelpFollowsTheCommonPattern) {
    const std::string name = GetParam();
    for (const char* option : {"--help", "-h"}) {
        const Outcome run = RunProgram(name, {option});
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("Usage: " + name + " ", 0), 0u) << run.out;
        for (const char* part :
             {"\nOptions", "  -h, --help ", "  -V, --version ", "\nExit status: 0 "})
            EXPECT_NE(run.out.find(part), std::string::npos) << name << " lacks " << part;
        std::size_t start = 0;
        for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos;
             start = end + 1)
            EXPECT_LE(end - start, 80u) << "a help line wider than a terminal";
    }
}

TEST_P(EveryProgram, AnUnknownOptionIsNamedWithTheUsage) {
    const std::string name = GetParam();
    for (const char* option : {"--frobnicate", "-x"}) {
        const Outcome run = RunProgram(name, {option});
        EXPECT_EQ(run.status, 2) << option;
        EXPECT_EQ(run.out, "");
        const std::string flag = option[1] == '-' ? "'" + std::string(option) + "'" : "'x'";
        EXPECT_EQ(FirstLine(run.err).rfind(name + ": ", 0), 0u) << run.err;
        EXPECT_NE(FirstLine(run.err).find(flag), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("\nUsage: " + name + " "), std::string::npos) << run.err;
    }
}

// The text a command printed on standard output (standard error with it).
std::string Shell(const std::string& command) {
    std::string text;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, p)) > 0;) text.append(block, n);
    ::pclose(p);
    return text;
}

TEST_P(EveryProgram, ManPageRendersAndNamesEveryOptionOfTheHelp) {
    const std::string name = GetParam();
    const std::string page = testsupport::ProgramPath("../man/" + name + ".1");
    ASSERT_TRUE(std::ifstream(page).good()) << page;
    EXPECT_EQ(Shell("groff -man -ww -z -Tutf8 '" + page + "'"), "") << "groff's warnings";
    // Plain text: no escape sequences, no overstriking.
    const std::string shown = Shell("groff -man -Tascii -P-cbou '" + page + "'");
    EXPECT_NE(shown.find(ZRV_VERSION_TEXT), std::string::npos);
    // Every long option the help lists is described in the page.
    const std::string help = RunProgram(name, {"--help"}).out;
    for (std::size_t at = help.find("  --"); at != std::string::npos;
         at = help.find("  --", at + 1)) {
        const std::string option = help.substr(at + 2, help.find_first_of(" \n", at + 2) - at - 2);
        EXPECT_NE(shown.find(option), std::string::npos) << name << "(1) lacks " << option;
    }
    for (const char* option : {"--help", "--version"})
        EXPECT_NE(shown.find(option), std::string::npos) << name << "(1) lacks " << option;
    // Every exit status the help names has its entry under EXIT STATUS.
    const std::size_t statusAt = help.find("Exit status:");
    ASSERT_NE(statusAt, std::string::npos);
    const std::size_t section = shown.find("\nEXIT STATUS\n");
    ASSERT_NE(section, std::string::npos) << name << "(1) has no EXIT STATUS";
    // The section ends where the next heading begins, at the line's start.
    std::size_t end = section + 1;
    while ((end = shown.find('\n', end + 1)) != std::string::npos && end + 1 < shown.size() &&
           !std::isupper(static_cast<unsigned char>(shown[end + 1]))) {
    }
    const std::string statuses = shown.substr(section, end - section);
    const std::string listed = help.substr(statusAt);
    for (char status = '0'; status <= '9'; ++status) {
        const bool inHelp = listed.find(std::string(" ") + status + " ") != std::string::npos ||
                            listed.find(std::string("\n") + status + " ") != std::string::npos;
        const bool inPage =
            statuses.find(std::string("\n       ") + status + "      ") != std::string::npos;
        EXPECT_EQ(inPage, inHelp) << name << "(1) and --help differ on exit status " << status;
    }
}

// What the two programs players use write and need besides their options:
// the converter's files in the JF18 folder, and the three data files that
// the player places by hand and the swapper copies.
TEST(ManPages, NameTheFilesAndTheDataFilesPlacedByHand) {
    const auto shown = [](const std::string& name) {
        return Shell("groff -man -Tascii -P-cbou '" +
                     testsupport::ProgramPath("../man/" + name + ".1") + "' | tr -s ' \n' '  '");
    };
    const std::string converter = shown("zrv-iraq");
    for (const char* text :
         {" FILES ", "Zorvane.lock", "iraq\\backup\\record.txt", "iraqMission\\", "49 object files",
          "ncape\\objects\\", "does not make them", "drive_c/.../JF18/iraq/"})
        EXPECT_NE(converter.find(text), std::string::npos) << "zrv-iraq(1) lacks " << text;
    const std::string swapper = shown("quintrel");
    for (const std::string& page : {converter, swapper})
        for (const char* file : {"fence.dat", "ncapelab.dat", "sdefmape.bmp", "by hand"})
            EXPECT_NE(page.find(file), std::string::npos) << file;
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgram, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) {
                             std::string label = info.param;
                             for (char& c : label)
                                 if (c == '-') c = '_';
                             return label;
                         });

struct UsageCase {
    const char* program;
    std::vector<std::string> args;
    const char* named;  // what the one-line message must mention
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.program;
    for (const std::string& a : c.args) *os << " " << a;
}

class BadUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(BadUsage, ExitsTwoNamingTheFault) {
    const UsageCase& c = GetParam();
    const Outcome run = RunProgram(c.program, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(FirstLine(run.err).find(c.named), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Usage: " + std::string(c.program)), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadUsage,
    ::testing::Values(UsageCase{"zrv-iraq", {"--prefix"}, "'--prefix' requires an argument"},
                      UsageCase{"zrv-iraq", {"-p"}, "requires an argument -- 'p'"},
                      UsageCase{"zrv-iraq", {"--quiet=yes"}, "'--quiet' doesn't allow"},
                      UsageCase{"zrv-iraq", {"leftover"}, "'leftover'"},
                      UsageCase{"quintrel", {"--prefix"}, "'--prefix' requires an argument"},
                      UsageCase{"quintrel", {"iraq", "ncape"}, "'ncape'"},
                      UsageCase{"ccat", {}, "no command"}, UsageCase{"ccat", {"list"}, "'list'"},
                      UsageCase{"ccat", {"unpack", "x"}, "'unpack'"},
                      UsageCase{"theatre-sample", {}, "no prefix"},
                      UsageCase{"theatre-sample", {"--seed"}, "'--seed' requires an argument"},
                      UsageCase{"theatre-sample", {"-p", "a", "b"}, "'b'"},
                      UsageCase{"theatre-preview", {"--out"}, "'--out' requires an argument"},
                      UsageCase{"theatre-preview", {"--size"}, "'--size' requires an argument"}));

TEST(EndOfOptions, WhatFollowsTwoDashesIsAnOperand) {
    // "--list" after "--" is a theatre name, and not one of the list.
    const Outcome quintrel = RunProgram("quintrel", {"--", "--list"});
    EXPECT_EQ(quintrel.status, 2);
    EXPECT_NE(quintrel.err.find("'--list' is not in the list"), std::string::npos) << quintrel.err;
    // ccat stops at its command: "-1" is the entry number, not an option.
    const Outcome ccat = RunProgram("ccat", {"--", "extract", "/nonexistent.rdz", "-1", "out"});
    EXPECT_EQ(ccat.status, 2);
    EXPECT_EQ(ccat.err, "ccat: '-1' is not an entry number\n");
    const Outcome missing = RunProgram("ccat", {"list", "--", "/nonexistent.rdz"});
    EXPECT_EQ(missing.status, 2) << "only the one argument of list";
}

struct CompletionCase {
    const char* program;
    std::vector<std::string> words;  // the last one is being completed
    const char* expected;            // the candidates, space-separated
};

void PrintTo(const CompletionCase& c, std::ostream* os) {
    *os << c.program;
    for (const std::string& w : c.words) *os << " '" << w << "'";
}

class Completion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(Completion, OffersTheOptionsAndTheTheatres) {
    const CompletionCase& c = GetParam();
    const std::string source = SourceDir();
    // The words as bash splits the line ("=" a word of its own), and the line.
    std::string words = testsupport::ProgramPath(c.program);
    std::string line = words;
    for (std::size_t i = 0; i < c.words.size(); ++i) {
        const std::string& w = c.words[i];
        words += " '" + w + "'";
        line += (w == "=" || (i > 0 && c.words[i - 1] == "=") ? "" : " ") + w;
    }
    const std::string function = c.program == std::string("quintrel") ? "_quintrel" : "_zrv_iraq";
    // Run in the source folder, where "doc" completes to "docs" alone, on
    // bash-completion's helpers as an interactive shell has them.
    const std::string command =
        "cd '" + source + "' && bash -c 'source /usr/share/bash-completion/bash_completion; " +
        "source \"$0\"; eval \"COMP_WORDS=($1)\"; COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); " +
        "COMP_LINE=$2; COMP_POINT=${#COMP_LINE}; " + function +
        "; echo ${COMPREPLY[@]}' docs/completion/" + c.program + " \"" + words + "\" \"" + line +
        "\"";
    EXPECT_EQ(Shell(command), std::string(c.expected) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Completion,
    ::testing::Values(
        CompletionCase{"quintrel", {""}, "iraq ncape"},
        CompletionCase{"quintrel", {"-p", "tests", "n"}, "ncape"},
        CompletionCase{"quintrel", {"--s"}, "--status"},
        CompletionCase{"quintrel", {"--w"}, "--without-data-files"},
        CompletionCase{"quintrel", {"--prefix", "doc"}, "docs"},
        CompletionCase{"zrv-iraq", {"--f"}, "--find-prefixes"},
        CompletionCase{
            "zrv-iraq",
            {"-"},
            "-p --prefix -q --quiet --uninstall --find-prefixes --about -h --help -V --version"},
        CompletionCase{"zrv-iraq", {"-p", "doc"}, "docs"},
        CompletionCase{"zrv-iraq", {"--prefix", "=", "doc"}, "docs"},
        CompletionCase{"zrv-iraq", {"--prefix", "=", "tests/e"}, "tests/e2e"},
        CompletionCase{"quintrel", {"--prefix", "=", "doc"}, "docs"},
        // A theatre is named once.
        CompletionCase{"quintrel", {"iraq", ""}, ""},
        CompletionCase{"quintrel", {"-p", "tests", "ncape", "i"}, ""},
        CompletionCase{"quintrel", {"--prefix", "=", "tests", ""}, "iraq ncape"}));

}  // namespace
