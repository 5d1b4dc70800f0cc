// A registry rewrite cut short at any point leaves system.reg whole: the old
// file or the new one, and no temporary file behind.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tests/support/scratch.h"

using testsupport::Scratch;

namespace {

const char* kKey = "Software\\Jane's Combat Simulations\\F18";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the write in a child whose files may grow to `limit` bytes at most.
bool WriteWithFileSizeLimit(rlim_t limit) {
    // The size limit and the ignored signal bind only the child, so the test process can still
    // write its own files afterwards.
    pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // child, so the registry code meets it as a failed write.
        struct rlimit rl = {limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        platform::RegKey* key = platform::RegOpen(kKey, platform::RegAccess::ReadWrite);
        const bool ok =
            key != nullptr && platform::RegWriteString(key, "WorldPath", "C:\\Games\\F18\\iraq\\");
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal counts as a failed write, just like exit status 1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(RegistryFaults, AWriteThatRunsOutOfSpaceLeavesTheOldFileWhole) {
    Scratch s;
    s.SetValue(kKey, "WorldPath", "C:\\Games\\F18\\ncape\\");
    // Forty values of 50 characters make the file longer than 2000 bytes, so the steps of 97 below
    // try at least 21 cut points.
    for (int i = 0; i < 40; ++i)
        s.SetValue("System\\Filler" + std::to_string(i), "v", std::string(50, 'f'));
    const std::string before = ReadAll(s.SystemReg());
    const size_t newSize = before.size() - 1;  // "ncape" becomes "iraq"

    for (size_t limit = 0; limit < newSize; limit += 97) {
        EXPECT_FALSE(WriteWithFileSizeLimit(limit)) << limit;
        ASSERT_EQ(ReadAll(s.SystemReg()), before) << "limit " << limit;
    }
    // The limit allows a file of exactly that size, so the same write now goes through.
    EXPECT_TRUE(WriteWithFileSizeLimit(newSize));
    EXPECT_EQ(s.Value(kKey, "WorldPath"), "C:\\Games\\F18\\iraq\\");
    EXPECT_EQ(ReadAll(s.SystemReg()).size(), newSize);
    for (const auto& entry : std::filesystem::directory_iterator(s.PrefixDir()))
        EXPECT_EQ(entry.path().filename().string().find("system.reg."), std::string::npos);
}

TEST(RegistryFaults, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
    Scratch s;
    s.SetValue(kKey, "WorldPath", "C:\\a\\");
    // These values add more than 80,000 bytes, which gives a kill more time to land inside a
    // rewrite.
    for (int i = 0; i < 2000; ++i)
        s.SetValue("System\\Filler", "v" + std::to_string(i), std::string(40, 'f'));
    const std::string a = ReadAll(s.SystemReg());
    s.SetValue(kKey, "WorldPath", "C:\\b\\");
    const std::string b = ReadAll(s.SystemReg());

    // The wait before the kill grows from 1000 to 10,750 microseconds over the 40 attempts, so the
    // kills can fall at different points of the writer's loop.
    for (int attempt = 0; attempt < 40; ++attempt) {
        pid_t child = ::fork();
        if (child == 0) {
            platform::RegKey* key = platform::RegOpen(kKey, platform::RegAccess::ReadWrite);
            for (int i = 0;; ++i)
                platform::RegWriteString(key, "WorldPath", i % 2 ? "C:\\b\\" : "C:\\a\\");
        }
        ::usleep(1000 + attempt * 250);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string now = ReadAll(s.SystemReg());
        ASSERT_TRUE(now == a || now == b) << "attempt " << attempt;
    }
}

}  // namespace
