// The ccat program, run as a user runs it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Outcome;
using testsupport::RunProgram;

// GoogleTest builds a new fixture for each test, so each one starts with its own temporary
// directory and no r.rdz left by another.
class CcatTool : public testing::Test {
protected:
    std::string At(const std::string& name) const { return dir_ / name; }

    static Outcome Ccat(const std::vector<std::string>& args) { return RunProgram("ccat", args); }

    // The unnamed stream closes at the end of the statement, so the bytes are on disk before ccat
    // runs.
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(At(name), std::ios::binary) << bytes;
    }
    static std::string Slurp(const std::string& path) { return testsupport::ReadText(path); }

    testsupport::TempDir dir_{"ccat"};
};

TEST_F(CcatTool, PacksListsAndExtractsInArgumentOrder) {
    const std::string zeros(14792, '\0');
    std::string noise;
    // Values stay within 0 to 250; i = 3 gives (23757 + 1) % 251 = 164.
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 7919 + i / 3) % 251);
    Write("a", zeros);
    Write("b", noise);
    Write("c", "");
    ASSERT_EQ(Ccat({At("r.rdz"), At("a")}).status, 2);  // no command
    ASSERT_EQ(Ccat({"pack", At("r.rdz"), At("a"), At("b"), At("c")}).status, 0);

    const Outcome list = Ccat({"list", At("r.rdz")});
    ASSERT_EQ(list.status, 0);
    unsigned index[3], size[3], stored[3];
    // All nine conversions must succeed before the arrays, which start uninitialised, are read
    // below.
    ASSERT_EQ(
        std::sscanf(list.out.c_str(), "%u %u %u\n%u %u %u\n%u %u %u\n", &index[0], &size[0],
                    &stored[0], &index[1], &size[1], &stored[1], &index[2], &size[2], &stored[2]),
        9)
        << list.out;
    EXPECT_EQ(size[0], 14792u);
    EXPECT_LT(stored[0], 200u);  // deflated
    EXPECT_EQ(size[1], 5000u);
    EXPECT_EQ(size[2], 0u);
    // Even an empty deflate stream takes bytes, so zero means the empty file is stored without
    // one.
    EXPECT_EQ(stored[2], 0u);

    const std::string names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        // x is reused: the empty third entry must replace the 5000 bytes the second left there.
        ASSERT_EQ(Ccat({"extract", At("r.rdz"), std::to_string(i), At("x")}).status, 0);
        EXPECT_EQ(Slurp(At("x")), Slurp(At(names[i]))) << i;
    }
    // Entries count from 0, so 3 is a valid number past the end, while -1 is a usage error.
    EXPECT_EQ(Ccat({"extract", At("r.rdz"), "3", At("x")}).status, 1);
    EXPECT_EQ(Ccat({"extract", At("r.rdz"), "-1", At("x")}).status, 2);
}

TEST_F(CcatTool, RefusesWhatIsNotACatalogue) {
    Write("junk", "not a catalogue at all");
    EXPECT_EQ(Ccat({"list", At("junk")}).status, 1);
    EXPECT_EQ(Ccat({"list", At("missing")}).status, 1);
    EXPECT_EQ(Ccat({"pack", At("r.rdz"), At("missing")}).status, 1);
    // A pack that fails on a missing input must leave no archive behind.
    EXPECT_FALSE(fs::exists(At("r.rdz")));
}

}  // namespace
