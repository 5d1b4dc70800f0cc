// One run at a time per JF18 installation: a second lock on the same folder
// waits a bounded time and then gives up, a released or killed holder lets
// the next run in. Both builds run this (under Wine for Windows).
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/run_lock.h"
#include "tests/support/scratch.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using platform::RunLock;
using testsupport::Scratch;

namespace {

TEST(RunLock, ASecondRunWaitsABoundedTimeThenGetsInOnceTheFirstEnds) {
    Scratch s;
    s.MakeDirs("JF18");
    const std::string jf18 = s.Win("JF18\\");
    RunLock first;
    ASSERT_EQ(first.Acquire(jf18.c_str()), RunLock::Result::Locked);
    EXPECT_TRUE(s.Exists(std::string("JF18\\") + platform::kRunLockName));

    RunLock second;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(second.Acquire(jf18.c_str(), 200), RunLock::Result::Busy);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_FALSE(second.Held());
    // The same folder named in other letters is the same installation.
    RunLock upper;
    EXPECT_EQ(upper.Acquire(s.Win("jf18\\").c_str(), 0), RunLock::Result::Busy);

    first.Release();
    EXPECT_EQ(second.Acquire(jf18.c_str(), 0), RunLock::Result::Locked);
    EXPECT_EQ(platform::RunLockMessage(RunLock::Result::Busy, jf18.c_str()),
              "Another run of ZRV_Iraq or Quintrel is changing " + jf18 +
                  "; nothing was changed. Try again when it has finished.");
}

TEST(RunLock, AMissingInstallationFolderIsNotMade) {
    Scratch s;
    RunLock lock;
    EXPECT_EQ(lock.Acquire(s.Win("JF18\\").c_str(), 0), RunLock::Result::NoFolder);
    EXPECT_FALSE(s.Exists("JF18"));
}

#if !defined(_WIN32)
TEST(RunLock, AKilledHolderLeavesNoLockBehind) {
    Scratch s;
    s.MakeDirs("JF18");
    const std::string jf18 = s.Win("JF18\\");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RunLock held;
        const char state = held.Acquire(jf18.c_str(), 0) == RunLock::Result::Locked ? 'y' : 'n';
        (void)::write(ready[1], &state, 1);
        ::pause();
        ::_exit(0);
    }
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ASSERT_EQ(state, 'y');
    RunLock lock;
    EXPECT_EQ(lock.Acquire(jf18.c_str(), 0), RunLock::Result::Busy);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(lock.Acquire(jf18.c_str(), 0), RunLock::Result::Locked);
    ::close(ready[0]);
    ::close(ready[1]);
}
#endif

}  // namespace
