// Positioned reads tell a file that ends from a read that fails. Both builds
// run this: natively, and under Wine against the real Win32 API.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/positioned_file.h"
#include "tests/support/scratch.h"
#if !defined(_WIN32)
#include "tests/support/failing_reads.h"
#endif

using testsupport::Scratch;

namespace {

// At the end of the file a read gives what is there, and errno 0; the
// buffer past it keeps its bytes.
TEST(PositionedFile, AReadPastTheEndGivesTheShortCountAndNoError) {
    Scratch s;
    s.Write("grid.trn", std::string("0123456789"));
    platform::PositionedFile file = platform::OpenForReading(s.Win("grid.trn").c_str());
    ASSERT_TRUE(file);
    struct Case {
        int64_t offset;
        std::size_t size;
        std::size_t count;
        const char* buffer;
    } cases[] = {
        {0, 10, 10, "0123456789xx"},  {7, 8, 3, "789xxxxxxxxx"}, {10, 4, 0, "xxxxxxxxxxxx"},
        {1000, 4, 0, "xxxxxxxxxxxx"}, {3, 0, 0, "xxxxxxxxxxxx"},
    };
    for (const Case& c : cases) {
        char buffer[13] = "xxxxxxxxxxxx";
        errno = EBADF;  // what an earlier call left
        EXPECT_EQ(file.ReadAt(c.offset, buffer, c.size), c.count) << c.offset;
        if (c.count < c.size) {
            EXPECT_EQ(errno, 0) << c.offset;
        }
        EXPECT_STREQ(buffer, c.buffer) << c.offset;
    }
}

// A read that fails gives fewer bytes than asked, with errno and
// LastErrorText the reason: on a file opened only for writing, and on one
// whose reads fail as a damaged disk's do (natively a file this process has
// open whose reads are made to fail; under Wine this process's memory as the
// host shows it, read at 4 GB, past all a 32-bit process maps).
TEST(PositionedFile, AFailedReadGivesItsReason) {
    Scratch s;
    s.Write("grid.trn", std::vector<uint8_t>(100000, 7));
    {
        platform::PositionedFile file = platform::OpenForRewriting(s.Win("grid.trn").c_str());
        ASSERT_TRUE(file);
        char buffer[16];
        errno = 0;
        EXPECT_EQ(file.ReadAt(0, buffer, sizeof buffer), 0u);
        EXPECT_NE(errno, 0);
        EXPECT_EQ(platform::LastErrorText(), std::strerror(errno));
    }
    std::vector<uint8_t> buffer(100000);
#if defined(_WIN32)
    platform::PositionedFile file = platform::OpenForReading("Z:\\proc\\self\\mem");
    ASSERT_TRUE(file) << platform::LastErrorText();
    const int64_t at = int64_t{1} << 32;
#else
    platform::PositionedFile file = platform::OpenForReading(s.Win("grid.trn").c_str());
    ASSERT_TRUE(file);
    const int64_t at = 0;
    ASSERT_EQ(file.ReadAt(at, buffer.data(), buffer.size()), buffer.size());
    testsupport::FailingReads failing(s.Local("grid.trn"));
    ASSERT_TRUE(failing.Broken());
#endif
    errno = 0;
    EXPECT_LT(file.ReadAt(at, buffer.data(), buffer.size()), buffer.size());
    EXPECT_NE(errno, 0);
    EXPECT_EQ(platform::LastErrorText(), std::strerror(errno));
}

}  // namespace
