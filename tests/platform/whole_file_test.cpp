// A file written whole (platform/whole_file.h): nothing under the real name
// until it is committed, nothing left when it is not, and a commit that
// replaces only what may be replaced, a link as a name. Both builds run
// this: natively, and under Wine against the real API with links made on
// the host; each case by path and below held folders.
#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/held_folders.h"
#include "platform/temporary_name.h"
#include "platform/whole_file.h"
#include "tests/support/host_link.h"
#include "tests/support/scratch.h"

using testsupport::Bytes;
using testsupport::HostLinks;
using testsupport::Scratch;

namespace {

// The names in `folder` (relative, no trailing backslash), "." and ".." aside.
std::vector<std::string> Names(const Scratch& s, const std::string& folder) {
    std::vector<std::string> names;
    std::string name;
    platform::FindHandle* find = platform::FindFirst(s.Win(folder + "\\*.*").c_str(), &name);
    for (bool more = find != nullptr; more; more = platform::FindNext(find, &name))
        if (name != "." && name != "..") names.push_back(name);
    platform::FindEnd(find);
    return names;
}

std::size_t TemporaryFilesIn(const Scratch& s, const std::string& folder) {
    std::size_t count = 0;
    for (const std::string& name : Names(s, folder))
        count += platform::IsTemporaryName(name.c_str());
    return count;
}

// The mode bits natively, the attributes under Windows.
uint64_t ModeOf(const Scratch& s, const std::string& relative) {
#if defined(_WIN32)
    return GetFileAttributesA(s.Win(relative).c_str());
#else
    struct stat st = {};
    return ::stat(s.Local(relative).c_str(), &st) == 0 ? st.st_mode & 07777 : ~uint64_t{0};
#endif
}

// F18\data with the theatre's copy in F18\src and a player's file elsewhere;
// with `held`, F18\ and F18\data\ are held as a run holds them.
struct Installation {
    Scratch s;
    HostLinks links{s};
    platform::HeldFolders folders;

    explicit Installation(bool held) {
        for (const char* dir : {"F18\\data", "F18\\src", "elsewhere"}) s.MakeDirs(dir);
        s.Write("F18\\src\\new.dat", "the theatre's copy");
        s.Write("elsewhere\\players.dat", "the player's own");
        std::string why;
        if (held)
            for (const char* dir : {"F18\\", "F18\\data\\"})
                EXPECT_TRUE(folders.Hold(s.Win(dir).c_str(), &why)) << why;
    }
    std::string Win(const std::string& relative) const { return s.Win(relative); }
};

// What stands under the destination name before the new file is put there.
enum class There { Nothing, File, ReadOnlyFile, Folder, LinkToPlayersFile };

struct Case {
    const char* label;
    There there;
    platform::Replace replace;
    bool putInPlace;  // whether the new file takes the name
    int error;        // errno when it does not
};

constexpr platform::Replace kYes = platform::Replace::Yes;
constexpr platform::Replace kNo = platform::Replace::No;

const Case kCases[] = {
    {"new name", There::Nothing, kYes, true, 0},
    {"new name, not replacing", There::Nothing, kNo, true, 0},
    {"writable file", There::File, kYes, true, 0},
    {"writable file, not replacing", There::File, kNo, false, EEXIST},
    {"read-only file", There::ReadOnlyFile, kYes, false, EACCES},
    {"folder", There::Folder, kYes, false, EISDIR},
    {"link, replaced as a name", There::LinkToPlayersFile, kYes, true, 0},
    {"link, not replacing", There::LinkToPlayersFile, kNo, false, EEXIST},
};

class WholeFileCommit : public ::testing::TestWithParam<bool> {};

TEST_P(WholeFileCommit, PutsInPlaceOnlyWhatMayBeReplacedAndLeavesNoTemporaryFile) {
    for (const Case& c : kCases) {
        for (const bool copied : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (copied ? ", copied" : ", written"));
            Installation i(GetParam());
            const std::string target = "F18\\data\\target.dat";
            switch (c.there) {
            case There::Nothing:
                break;
            case There::File:
            case There::ReadOnlyFile:
                i.s.Write(target, "old");
                if (c.there == There::ReadOnlyFile) i.s.SetReadOnly(target, true);
                break;
            case There::Folder:
                i.s.MakeDirs(target);
                break;
            case There::LinkToPlayersFile:
                i.links.Make(target, "elsewhere\\players.dat");
                break;
            }
            const uint64_t playersMode = ModeOf(i.s, "elsewhere\\players.dat");
            bool ok;
            int error = 0;
            {
                platform::WholeFile file;
                ASSERT_TRUE(file.Begin(i.Win(target).c_str())) << platform::LastErrorText();
                EXPECT_EQ(TemporaryFilesIn(i.s, "F18\\data"), 1u);
                const std::string text = "the theatre's copy";
                ASSERT_TRUE(copied ? file.CopyFrom(i.Win("F18\\src\\new.dat").c_str())
                                   : file.Write(text.data(), text.size()));
                errno = 0;
                ok = file.Commit(c.replace, platform::Durability::Flushed);
                error = errno;
            }
            EXPECT_EQ(ok, c.putInPlace);
            if (!c.putInPlace) {
                EXPECT_EQ(error, c.error);
            }
            EXPECT_EQ(TemporaryFilesIn(i.s, "F18\\data"), 0u);
            if (c.putInPlace) {
                EXPECT_FALSE(i.links.IsHostLink(target));
                EXPECT_EQ(i.s.Text(target), "the theatre's copy");
            } else if (c.there == There::File || c.there == There::ReadOnlyFile) {
                EXPECT_EQ(i.s.Text(target), "old");
            } else if (c.there == There::LinkToPlayersFile) {
                EXPECT_TRUE(i.links.IsHostLink(target));
            }
            // What a link led to is never written through.
            EXPECT_EQ(i.s.Text("elsewhere\\players.dat"), "the player's own");
            EXPECT_EQ(ModeOf(i.s, "elsewhere\\players.dat"), playersMode);
            if (c.there == There::ReadOnlyFile) i.s.SetReadOnly(target, false);
        }
    }
}

// One begun and filled but never committed leaves the folder as it was,
// whatever was there; so does one whose copy failed.
TEST_P(WholeFileCommit, NeverCommittedLeavesNothing) {
    Installation i(GetParam());
    i.s.Write("F18\\data\\fence.dat", "JF18's own");
    const std::vector<std::string> before = Names(i.s, "F18\\data");
    {
        platform::WholeFile written, copied, failed;
        ASSERT_TRUE(written.Begin(i.Win("F18\\data\\fence.dat").c_str()));
        ASSERT_TRUE(written.Write("new", 3));
        ASSERT_TRUE(copied.Begin(i.Win("F18\\data\\added.dat").c_str()));
        ASSERT_TRUE(copied.CopyFrom(i.Win("F18\\src\\new.dat").c_str()));
        ASSERT_TRUE(failed.Begin(i.Win("F18\\data\\other.dat").c_str()));
        EXPECT_FALSE(failed.CopyFrom(i.Win("F18\\src\\missing.dat").c_str()));
        EXPECT_EQ(TemporaryFilesIn(i.s, "F18\\data"), 3u);
    }
    EXPECT_EQ(Names(i.s, "F18\\data"), before);
    EXPECT_EQ(i.s.Text("F18\\data\\fence.dat"), "JF18's own");
    // Nor does a Begin in a folder that is not there.
    platform::WholeFile none;
    EXPECT_FALSE(none.Begin(i.Win("F18\\none\\x.dat").c_str()));
    EXPECT_TRUE(none.TemporaryPath().empty());
}

// A copy carries its source's read-only attribute; replacing it later needs
// that attribute gone, as for any read-only file.
TEST_P(WholeFileCommit, CopyKeepsTheSourcesReadOnlyAttribute) {
    Installation i(GetParam());
    i.s.SetReadOnly("F18\\src\\new.dat", true);
    platform::WholeFile file;
    ASSERT_TRUE(file.Begin(i.Win("F18\\data\\new.dat").c_str()));
    ASSERT_TRUE(file.CopyFrom(i.Win("F18\\src\\new.dat").c_str()));
    ASSERT_TRUE(file.Commit(kNo, platform::Durability::Unflushed));
    EXPECT_NE(
        platform::GetAttributes(i.Win("F18\\data\\new.dat").c_str()) & platform::kAttrReadOnly, 0u);
    EXPECT_EQ(i.s.Text("F18\\data\\new.dat"), "the theatre's copy");
    platform::WholeFile again;
    ASSERT_TRUE(again.Begin(i.Win("F18\\data\\new.dat").c_str()));
    ASSERT_TRUE(again.Write("x", 1));
    EXPECT_FALSE(again.Commit(kYes, platform::Durability::Unflushed));
    i.s.SetReadOnly("F18\\data\\new.dat", false);
    i.s.SetReadOnly("F18\\src\\new.dat", false);
}

// A file kept stays under its temporary name, which TemporaryPath names.
TEST_P(WholeFileCommit, KeptStaysUnderItsTemporaryName) {
    Installation i(GetParam());
    std::string kept;
    {
        platform::WholeFile file;
        ASSERT_TRUE(file.Begin(i.Win("F18\\data\\fence.dat").c_str()));
        ASSERT_TRUE(file.Write("kept", 4));
        kept = file.TemporaryPath();
        file.Keep();
    }
    ASSERT_EQ(kept.rfind(i.Win("F18\\data\\"), 0), 0u) << kept;
    EXPECT_TRUE(platform::IsTemporaryName(kept.c_str() + i.Win("F18\\data\\").size()));
    EXPECT_TRUE(platform::IsFile(kept.c_str()));
    EXPECT_FALSE(i.s.Exists("F18\\data\\fence.dat"));
    platform::RemoveTemporaryFiles(i.Win("F18\\data\\").c_str());
    EXPECT_TRUE(Names(i.s, "F18\\data").empty());
}

INSTANTIATE_TEST_SUITE_P(ByPathAndHeld, WholeFileCommit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Held" : "ByPath"; });

// The kill, in a process of its own: the part of the test that runs there.
// Natively a fork; under Windows this program started again for the test
// below, given the file's name in ZRV_WHOLE_FILE_KILLED.
[[noreturn]] void BeginWriteAndDie(const std::string& target) {
    platform::WholeFile file;
    if (file.Begin(target.c_str()) && file.Write("half of the new", 15)) {
#if defined(_WIN32)
        TerminateProcess(GetCurrentProcess(), 9);
#else
        ::raise(SIGKILL);
#endif
    }
    std::_Exit(1);
}

#if defined(_WIN32)
TEST(WholeFileKilled, Child) {
    char target[MAX_PATH] = "";
    if (GetEnvironmentVariableA("ZRV_WHOLE_FILE_KILLED", target, sizeof target) == 0)
        GTEST_SKIP() << "runs only as the child of the test below";
    BeginWriteAndDie(target);
}
#endif

// Whether the child was killed (not ended by itself) between the write and
// the commit.
bool KilledInAChild(const std::string& target) {
#if defined(_WIN32)
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string command = std::string("\"") + self + "\" --gtest_filter=WholeFileKilled.Child";
    SetEnvironmentVariableA("ZRV_WHOLE_FILE_KILLED", target.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const bool started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &process) != FALSE;
    SetEnvironmentVariableA("ZRV_WHOLE_FILE_KILLED", nullptr);
    if (!started) return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 9;
#else
    const pid_t child = ::fork();
    if (child == 0) BeginWriteAndDie(target);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           WTERMSIG(status) == SIGKILL;
#endif
}

// A run killed between its write and its commit leaves only a temporary name
// beside the file, which is as it was; the next run's RemoveTemporaryFiles
// takes it away.
TEST(WholeFileKilled, BetweenWriteAndCommitLeavesOnlyATemporaryName) {
    Installation i(true);
    i.s.Write("F18\\data\\fence.dat", "JF18's own");
    ASSERT_TRUE(KilledInAChild(i.Win("F18\\data\\fence.dat")));
    EXPECT_EQ(i.s.Text("F18\\data\\fence.dat"), "JF18's own");
    EXPECT_EQ(Names(i.s, "F18\\data").size(), 2u);
    EXPECT_EQ(TemporaryFilesIn(i.s, "F18\\data"), 1u);
    platform::RemoveTemporaryFiles(i.Win("F18\\data\\").c_str());
    EXPECT_EQ(Names(i.s, "F18\\data"), std::vector<std::string>{"fence.dat"});
}

}  // namespace
