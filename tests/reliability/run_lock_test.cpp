// One run at a time per JF18 installation: a second lock on the same folder
// waits a bounded time and then gives up, a released or killed holder lets
// the next run in. Both builds run this (under Wine for Windows).
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "installation/run_lock.h"
#include "platform/files.h"
#include "platform/run_lock.h"
#include "tests/support/scratch.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/stat.h>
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
    ASSERT_EQ(first.Acquire(jf18.c_str(), installation::kRunLockName), RunLock::Result::Locked);
    EXPECT_TRUE(s.Exists(std::string("JF18\\") + installation::kRunLockName));

    RunLock second;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(second.Acquire(jf18.c_str(), installation::kRunLockName, 200), RunLock::Result::Busy);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_FALSE(second.Held());
    // The same folder named in other letters is the same installation.
    RunLock upper;
    EXPECT_EQ(upper.Acquire(s.Win("jf18\\").c_str(), installation::kRunLockName, 0),
              RunLock::Result::Busy);

    first.Release();
    EXPECT_EQ(second.Acquire(jf18.c_str(), installation::kRunLockName, 0), RunLock::Result::Locked);
    EXPECT_EQ(installation::RunLockMessage(RunLock::Result::Busy, jf18.c_str()),
              "Another run of ZRV_Iraq or Quintrel is changing\n" + jf18 +
                  "\nNothing was changed. Try again when it has finished.");
}

// The undo ends by removing the lock file while it holds it. A run that was
// waiting on that file, and one that starts just then and makes the file
// anew, must not both go ahead.
TEST(RunLock, RunsThatMeetARemovedLockFileNeverBothHoldIt) {
    Scratch s;
    s.MakeDirs("JF18");
    const std::string jf18 = s.Win("JF18\\");
    const std::string lockFile = jf18 + installation::kRunLockName;
    RunLock undo;
    ASSERT_EQ(undo.Acquire(jf18.c_str(), installation::kRunLockName), RunLock::Result::Locked);

    RunLock waiting;
    RunLock::Result waited = RunLock::Result::Failed;
    std::thread conversion(
        [&] { waited = waiting.Acquire(jf18.c_str(), installation::kRunLockName, 600); });
    // Long enough for the waiting run to have the file open and be polling.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(platform::RemoveFile(lockFile.c_str()));
    undo.Release();
    RunLock second;
    const RunLock::Result started = second.Acquire(jf18.c_str(), installation::kRunLockName, 600);
    conversion.join();

    EXPECT_FALSE(waited == RunLock::Result::Locked && started == RunLock::Result::Locked);
    // Nor is either refused: on Windows the removed file keeps its name, and
    // refuses to be opened, until the waiting run lets go of it.
    EXPECT_NE(waited, RunLock::Result::Failed);
    EXPECT_NE(started, RunLock::Result::Failed);
    EXPECT_TRUE(waited == RunLock::Result::Locked || started == RunLock::Result::Locked)
        << static_cast<int>(waited) << " " << static_cast<int>(started);
    // What holds the lock holds the file that is there now.
    EXPECT_TRUE(s.Exists(std::string("JF18\\") + installation::kRunLockName));
    RunLock third;
    EXPECT_EQ(third.Acquire(jf18.c_str(), installation::kRunLockName, 0), RunLock::Result::Busy);
}

TEST(RunLock, AMissingInstallationFolderIsNotMade) {
    Scratch s;
    RunLock lock;
    EXPECT_EQ(lock.Acquire(s.Win("JF18\\").c_str(), installation::kRunLockName, 0),
              RunLock::Result::NoFolder);
    EXPECT_FALSE(s.Exists("JF18"));
}

#if !defined(_WIN32)
// A link in the lock file's place, dangling or to a player's file, is
// refused: nothing is made or locked where it points.
TEST(RunLock, ALinkInPlaceOfTheLockFileIsRefused) {
    Scratch s;
    s.MakeDirs("JF18");
    s.MakeDirs("Elsewhere");
    s.Write("Elsewhere\\notes.txt", "mine");
    const std::string jf18 = s.Win("JF18\\");
    const std::string link = s.Local(std::string("JF18\\") + installation::kRunLockName);
    for (const char* target : {"Elsewhere\\made", "Elsewhere\\notes.txt"}) {
        ::unlink(link.c_str());
        ASSERT_EQ(::symlink(s.Local(target).c_str(), link.c_str()), 0);
        RunLock lock;
        EXPECT_EQ(lock.Acquire(jf18.c_str(), installation::kRunLockName, 0),
                  RunLock::Result::Failed)
            << target;
        EXPECT_EQ(installation::RunLockMessage(RunLock::Result::Failed, jf18.c_str()),
                  "Cannot lock\n" + jf18 + installation::kRunLockName +
                      "\nToo many levels of symbolic links; nothing was changed.");
        struct stat st;
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
    EXPECT_FALSE(s.Exists("Elsewhere\\made"));
    EXPECT_EQ(s.Text("Elsewhere\\notes.txt"), "mine");
}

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
        const char state =
            held.Acquire(jf18.c_str(), installation::kRunLockName, 0) == RunLock::Result::Locked
                ? 'y'
                : 'n';
        (void)::write(ready[1], &state, 1);
        ::pause();
        ::_exit(0);
    }
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ASSERT_EQ(state, 'y');
    RunLock lock;
    EXPECT_EQ(lock.Acquire(jf18.c_str(), installation::kRunLockName, 0), RunLock::Result::Busy);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(lock.Acquire(jf18.c_str(), installation::kRunLockName, 0), RunLock::Result::Locked);
    ::close(ready[0]);
    ::close(ready[1]);
}
#endif

}  // namespace
