// A file's change time moves on with every write, attribute change and new
// name, and no program sets it back: a file untouched since another was
// written has the earlier one. Both builds run this (under Wine against the
// real Win32 API).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/change_time.h"
#include "platform/files.h"
#include "tests/support/scratch.h"

using testsupport::Scratch;

namespace {

// Past the file system's clock tick, so that two changes get two times.
void Tick() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

TEST(ChangeTime, MovesOnWithEachChangeAndNeverBack) {
    Scratch s;
    s.Write("a.txt", "first");
    const std::string a = s.Win("a.txt");
    const int64_t written = platform::ChangeTime(a.c_str());
    ASSERT_GT(written, 0);
    Tick();
    s.Write("b.txt", "later");
    const int64_t later = platform::ChangeTime(s.Win("b.txt").c_str());
    EXPECT_LT(written, later);
    EXPECT_EQ(platform::ChangeTime(a.c_str()), written);  // reading it changes nothing
    Tick();
    s.Write("a.txt", "again");
    EXPECT_GT(platform::ChangeTime(a.c_str()), later);
    const int64_t rewritten = platform::ChangeTime(a.c_str());
    Tick();
    ASSERT_TRUE(platform::SetAttributes(a.c_str(), platform::kAttrReadOnly));
    EXPECT_GT(platform::ChangeTime(a.c_str()), rewritten);
    ASSERT_TRUE(platform::SetAttributes(a.c_str(), platform::kAttrNormal));
    EXPECT_EQ(platform::ChangeTime(s.Win("missing.txt").c_str()), 0);
}

}  // namespace
