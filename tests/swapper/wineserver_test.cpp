// In a Wine prefix a running wineserver writes its own registry back when it
// exits, so the swapper refuses to switch while one runs.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/recording_dialog.h"
#include "swapper/Swap.h"
#include "tests/support/fake_wineserver.h"
#include "tests/swapper/installation.h"

using swappertest::DataFile;
using swappertest::Installation;
using swappertest::kDataFiles;
using testsupport::Arch;
using testsupport::FakeWineserver;
using testsupport::Scratch;

namespace {

class Wineserver : public ::testing::TestWithParam<Arch> {};

TEST_P(Wineserver, RunningRefusesWithAClearMessageAndChangesNothing) {
    Scratch s(GetParam());
    Installation f(s);
    // Keeps the registry file's raw bytes, so that any rewrite that alters them shows, not just a
    // change to the four values of the switch.
    const std::string reg = [&] {
        std::ifstream in(s.SystemReg(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    const std::vector<uint8_t> wrapper = s.Read(f.Dir() + "wrapper.dll");
    // Starts only after the installation is written and both copies are taken, so the comparisons
    // below cover just the refused switch.
    FakeWineserver server(s);

    testsupport::RecordingDialog dialog;
    swapper::SwapTheatre(dialog, "iraq");
    // Has to be an ASSERT: the next line reads the first message, which an empty list does not
    // have.
    ASSERT_EQ(dialog.Messages().size(), 1u);
    const std::string message = dialog.Messages()[0];
    EXPECT_EQ(message.rfind("JF18's theatre was not changed: a wineserver is running", 0), 0u)
        << message;
    EXPECT_NE(message.find("wineserver -k"), std::string::npos) << message;

    // Opens the file afresh to read what is on disk now.
    std::ifstream in(s.SystemReg(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), reg);
    for (const char* name : kDataFiles)
        EXPECT_EQ(s.Read(f.Dir() + "data\\" + name), DataFile("ncape", name)) << name;
    EXPECT_EQ(s.Read(f.Dir() + "wrapper.dll"), wrapper);

    // Once it has gone the same switch goes through.
    server.Stop();
    // A new dialog, since the first still holds the refusal. The same prefix is used, so this also
    // shows that the refusal left nothing that blocks a later switch.
    testsupport::RecordingDialog again;
    swapper::SwapTheatre(again, "iraq");
    EXPECT_EQ(again.Messages(), std::vector<std::string>{});
    EXPECT_EQ(f.Value("WorldName"), "iraq");
}

// Runs the test once for each kind of prefix, under names that end in win32 and win64.
INSTANTIATE_TEST_SUITE_P(Prefixes, Wineserver, ::testing::Values(Arch::Win32, Arch::Win64),
                         [](const auto& info) {
                             return std::string(info.param == Arch::Win32 ? "win32" : "win64");
                         });

}  // namespace
