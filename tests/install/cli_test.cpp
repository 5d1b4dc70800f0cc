// zrv-iraq as users and outside scripts run it.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "converter/install/RegistryInfo.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch.h"
#include "zrv_version.h"

using testsupport::Outcome;
using testsupport::RunProgram;
using testsupport::Scratch;

namespace {

Outcome Converter(const std::vector<std::string>& args) { return RunProgram("zrv-iraq", args); }

TEST(ConverterCli, PrintsEveryLogLineInOrderAndMessagesOnStandardError) {
    // Both games are registered but JF15's terrain is missing: Steps 1 and 2
    // run through and Step 3 stops the pipeline.
    Scratch s;
    s.MakeDirs("F18\\ncape");
    s.SetValue(kF18Key, "WorldPath", s.Win("F18\\ncape\\"));
    s.SetValue(kF15Key, "WorldPath", s.Win("JF15\\iraq\\"));
    const Outcome run = Converter({"--prefix", s.PrefixDir()});
    // Status 1 means that a step failed; bad arguments give 2.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "Hello, from Zorvane\nConverting JF15 Iraq theatre to JF18\n"
              "Step 1: Get registry info\n  F18Path C:\\t\\F18\\\n"
              "  F18WorldPath C:\\t\\F18\\ncape\\\n  F18Name ncape\n"
              "  F15WorldPath C:\\t\\JF15\\iraq\\\n  F15Name iraq\nStep 1 complete\n"
              "Step 2: Creating Iraq Directory in JF18 directory\nStep 2 complete\n"
              "Step 3: Creating New Iraq.SMP file\nError in CreateNewSmpFile  -302\n");
    // Standard error gets the message box's text, without the code that ends the log line.
    EXPECT_EQ(run.err, "Error in CreateNewSmpFile\n")
        << "no bars are drawn when standard error is not a terminal";
    // Folders made by Step 2 stay when a later step fails.
    EXPECT_TRUE(s.Exists("F18\\iraq\\plugin"));
}

TEST(ConverterCli, AFailedStepExitsOneWithItsMessage) {
    Scratch s;
    // Only JF18's key is set, so Step 1 gets past JF18 and stops at JF15.
    s.SetValue(kF18Key, "WorldPath", "C:\\t\\F18\\ncape\\");
    ::setenv("WINEPREFIX", s.PrefixDir().c_str(), 1);  // found without --prefix
    // The variable is removed straight after this call, before the checks, so that it does not
    // leak into later tests in the same process.
    const Outcome run = Converter({});
    ::unsetenv("WINEPREFIX");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "Hello, from Zorvane\nConverting JF15 Iraq theatre to JF18\n"
              "Step 1: Get registry info\n  No F15 installation found...\n"
              "Error in GetRegistryInfo  -103\n");
    EXPECT_EQ(run.err, "Error in GetRegistryInfo\n");
}

TEST(ConverterCli, BadUsageAndFoldersThatAreNotPrefixesExitTwo) {
    Scratch s;
    // This path lies inside the prefix, one level too deep to be the prefix itself.
    const Outcome notPrefix = Converter({"--prefix", s.PrefixDir() + "/drive_c"});
    EXPECT_EQ(notPrefix.status, 2);
    EXPECT_NE(notPrefix.err.find("not a Wine prefix"), std::string::npos);
    // Not even the greeting is printed, so the folder is refused before the driver starts.
    EXPECT_TRUE(notPrefix.out.empty());
    EXPECT_EQ(Converter({"--frobnicate"}).status, 2);
    EXPECT_EQ(Converter({"--about"}).out,
              "Zorvane\nIraq Theatre Converter\nVersion 2.00.01\n"
              "     Please read the README.htm for information\n"
              "     on the requirements and details of ZRVv2.0_Iraq\n"
              "     You must have JF15 INSTALLED for this to work\n");
    // Only the first line is compared; further lines may change freely. Without a newline, find
    // gives npos and substr takes the whole text.
    const std::string version = Converter({"--version"}).out;
    EXPECT_EQ(version.substr(0, version.find('\n')),
              "zrv-iraq (Zorvane theatre tools) " ZRV_VERSION_TEXT);
}

}  // namespace
