// A copy that replaces a file replaces it whole or not at all: a read-only
// destination is refused, a copy that fails leaves the old file, and no
// temporary file stays behind. Both builds run this (under Wine for Windows).
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/scratch.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#endif

using testsupport::Bytes;
using testsupport::Scratch;

namespace {

std::vector<std::string> Listing(const Scratch& s) {
    std::vector<std::string> names;
    std::string name;
    platform::FindHandle* find = platform::FindFirst(s.Win("*.*").c_str(), &name);
    if (find == nullptr) return names;
    do {
        if (name != "." && name != "..") names.push_back(name);
    } while (platform::FindNext(find, &name));
    platform::FindEnd(find);
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<std::string> kBoth = {"new.dat", "old.dat"};

TEST(ReplacingCopy, ReplacesAWritableFileAndLeavesNothingElse) {
    Scratch s;
    s.Write("new.dat", "the theatre's copy");
    s.Write("old.dat", "JF18's own");
    EXPECT_TRUE(
        platform::CopyFileUnflushed(s.Win("new.dat").c_str(), s.Win("old.dat").c_str(), false));
    EXPECT_EQ(s.Read("old.dat"), Bytes("the theatre's copy"));
    EXPECT_EQ(Listing(s), kBoth);
}

TEST(ReplacingCopy, RefusesAReadOnlyFileAndKeepsIt) {
    Scratch s;
    s.Write("new.dat", "the theatre's copy");
    s.Write("old.dat", "JF18's own");
    s.SetReadOnly("old.dat", true);
    EXPECT_FALSE(
        platform::CopyFileUnflushed(s.Win("new.dat").c_str(), s.Win("old.dat").c_str(), false));
    EXPECT_EQ(s.Read("old.dat"), Bytes("JF18's own"));
    EXPECT_EQ(Listing(s), kBoth);
}

TEST(ReplacingCopy, AMissingSourceKeepsTheOldFile) {
    Scratch s;
    s.Write("old.dat", "JF18's own");
    EXPECT_FALSE(
        platform::CopyFileUnflushed(s.Win("none.dat").c_str(), s.Win("old.dat").c_str(), false));
    EXPECT_EQ(s.Read("old.dat"), Bytes("JF18's own"));
    EXPECT_EQ(Listing(s), std::vector<std::string>{"old.dat"});
}

// A run killed during a copy leaves a file under a temporary name; the next
// run removes every such file of the folder and nothing else. Names a player
// gave backups beside JF18's files are theirs, whatever their form: no
// released version wrote "<name>.XXXXXX".
TEST(TemporaryFiles, OnlyTheTemporaryFormIsRemoved) {
    Scratch s;
    std::vector<std::string> kept = {"old.dat", "zrv0a1b2c.tmp", "~zrv0a1b2.tmp",
                                     "~zrv0a1b2c.tmp.bak", "~zrv0a1b-c.tmp"};
    for (const char* name :
         {"old.dat.Ab12Cd", "OLD.DAT.x9y8z7", "old.dat.backup", "other.dat.Ab12Cd", "old.dat.Ab12C",
          "old.dat.Ab-2Cd", "fence.dat.BACKUP", "fence.dat.Saved1", "sdefmape.bmp.Orig01",
          "ruin.pcx.orig01", "iraq.smp.Notes1"})
        kept.push_back(name);
    for (const std::string& name : kept) s.Write(name, "keep");
    s.Write("~zrv0a1b2c.tmp", "left by a killed run");
    s.Write("~zrvzz9x8y.tmp", "left by a killed run");
    s.SetReadOnly("~zrvzz9x8y.tmp", true);
    s.MakeDirs("~zrv111111.tmp");
    platform::RemoveTemporaryFiles(s.Root().c_str());
    std::vector<std::string> expected = kept;
    expected.push_back("~zrv111111.tmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(s), expected);
    for (const std::string& name : kept) EXPECT_EQ(s.Text(name), "keep") << name;
}

// A copy that fails says why, in the C library's words on both builds.
TEST(FailedCopy, SaysWhy) {
    Scratch s;
    s.Write("old.dat", "JF18's own");
    EXPECT_FALSE(
        platform::CopyFileUnflushed(s.Win("none.dat").c_str(), s.Win("new.dat").c_str(), false));
    EXPECT_EQ(platform::LastErrorText(), "No such file or directory");
    EXPECT_FALSE(
        platform::CopyFileUnflushed(s.Win("old.dat").c_str(), s.Win("x\\new.dat").c_str(), true));
    EXPECT_EQ(platform::LastErrorText(), "No such file or directory");
    s.Write("plugin.dat", "new");
    EXPECT_FALSE(
        platform::CopyFileUnflushed(s.Win("plugin.dat").c_str(), s.Win("old.dat").c_str(), true));
    EXPECT_EQ(platform::LastErrorText(), "File exists");
    EXPECT_EQ(s.Read("old.dat"), Bytes("JF18's own"));
    EXPECT_EQ(Listing(s), (std::vector<std::string>{"old.dat", "plugin.dat"}));
}

#if !defined(_WIN32)
// A disk that fills during the copy: the old file stays whole.
TEST(ReplacingCopy, AFullDiskKeepsTheOldFile) {
    Scratch s;
    s.Write("new.dat", std::string(50000, 'n'));
    s.Write("old.dat", std::string(20000, 'o'));
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = 30000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool copied =
        platform::CopyFileUnflushed(s.Win("new.dat").c_str(), s.Win("old.dat").c_str(), false);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(copied);
    EXPECT_EQ(s.Read("old.dat"), Bytes(std::string(20000, 'o')));
    EXPECT_EQ(Listing(s), kBoth);
}
#endif

}  // namespace
