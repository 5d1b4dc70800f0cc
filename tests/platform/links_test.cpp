// Links in a game folder lead to a player's files elsewhere: nothing that
// writes, replaces, removes or changes attributes goes through one, while
// reading does. Both builds run this: natively, and under Wine against the
// real Win32 API with links made on the host.
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_contents.h"
#include "platform/files.h"
#include "platform/positioned_file.h"
#include "tests/support/host_link.h"
#include "tests/support/scratch.h"

using testsupport::Bytes;
using testsupport::HostLinks;
using testsupport::Scratch;

namespace {

// The mode bits natively, the attributes under Windows: what a call through
// a link would have changed.
uint64_t ModeOf(const Scratch& s, const std::string& relative) {
#if defined(_WIN32)
    return GetFileAttributesA(s.Win(relative).c_str());
#else
    struct stat st = {};
    return ::stat(s.Local(relative).c_str(), &st) == 0 ? st.st_mode & 07777 : ~uint64_t{0};
#endif
}

// A player's file elsewhere and what it holds, checked after each call.
struct PlayersFile {
    const Scratch& s;
    std::string relative;
    std::vector<uint8_t> bytes;
    uint64_t mode;

    PlayersFile(Scratch& scratch, const std::string& name, const std::string& text, bool readOnly)
        : s(scratch), relative(name) {
        scratch.Write(name, text);
        if (readOnly) scratch.SetReadOnly(name, true);
        bytes = scratch.Read(name);
        mode = ModeOf(scratch, name);
    }
    void ExpectUntouched(const std::string& label) const {
        EXPECT_EQ(s.Read(relative), bytes) << label;
        EXPECT_EQ(ModeOf(s, relative), mode) << label;
    }
};

enum class After { LinkKept, LinkReplaced, LinkRemoved };

struct LinkCase {
    std::string label;
    bool readOnlyTarget;
    std::function<bool(const Scratch&, const std::string& link)> call;
    bool succeeds;
    After after;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.label; }

// Whether the open succeeds (the stream is closed again).
bool Opens(const std::string& link, const char* mode) {
    FILE* f = platform::OpenStream(link.c_str(), mode);
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

class ThroughAFileLink : public ::testing::TestWithParam<LinkCase> {};

// F18\data\fence.dat is a link to the player's own file elsewhere: whatever
// the call does, that file keeps its bytes and its mode.
TEST_P(ThroughAFileLink, LeavesThePlayersFileAsItWas) {
    const LinkCase& c = GetParam();
    Scratch s;
    HostLinks links(s);
    s.MakeDirs("F18\\data");
    s.MakeDirs("elsewhere");
    s.Write("F18\\data\\new.dat", "the theatre's copy");
    const PlayersFile players(s, "elsewhere\\fence.dat", "the player's own", c.readOnlyTarget);
    links.Make("F18\\data\\fence.dat", "elsewhere\\fence.dat");
    const std::string link = s.Win("F18\\data\\fence.dat");

    EXPECT_EQ(c.call(s, link), c.succeeds) << c.label;
    players.ExpectUntouched(c.label);
    switch (c.after) {
    case After::LinkKept:
        EXPECT_TRUE(links.IsHostLink("F18\\data\\fence.dat"));
        break;
    case After::LinkReplaced:
        EXPECT_FALSE(links.IsHostLink("F18\\data\\fence.dat"));
        EXPECT_EQ(s.Read("F18\\data\\fence.dat"), Bytes("the theatre's copy"));
        break;
    case After::LinkRemoved:
        EXPECT_FALSE(s.Exists("F18\\data\\fence.dat"));
        break;
    }
}

bool ClearReadOnly(const Scratch&, const std::string& link) {
    return platform::SetAttributes(link.c_str(), platform::kAttrNormal);
}
bool MakeReadOnly(const Scratch&, const std::string& link) {
    return platform::SetAttributes(link.c_str(), platform::kAttrReadOnly);
}
bool Remove(const Scratch&, const std::string& link) { return platform::RemoveFile(link.c_str()); }
bool CopyOver(const Scratch& s, const std::string& link) {
    return platform::CopyFileUnflushed(s.Win("F18\\data\\new.dat").c_str(), link.c_str(), false);
}
bool CopyBeside(const Scratch& s, const std::string& link) {
    return platform::CopyFileUnflushed(s.Win("F18\\data\\new.dat").c_str(), link.c_str(), true);
}
// The same copies of a source read before.
bool CopyReadOver(const Scratch& s, const std::string& link, bool failIfExists) {
    platform::FileContents source;
    return platform::ReadFileContents(s.Win("F18\\data\\new.dat").c_str(), &source) &&
           platform::CopyContentsUnflushed(source, link.c_str(), failIfExists);
}
bool CopyWholeOver(const Scratch& s, const std::string& link) {
    return platform::CopyFileWhole(s.Win("F18\\data\\new.dat").c_str(), link.c_str(), true);
}
bool CopyWholeBeside(const Scratch& s, const std::string& link) {
    return platform::CopyFileWhole(s.Win("F18\\data\\new.dat").c_str(), link.c_str(), false);
}
bool Rewrite(const Scratch&, const std::string& link) {
    platform::PositionedFile file = platform::OpenForRewriting(link.c_str());
    const bool opened = static_cast<bool>(file);
    if (opened) file.WriteAt(0, "X", 1);
    return opened;
}
bool WriteWhole(const Scratch&, const std::string& link) {
    const std::string text = "the theatre's copy";
    return platform::WriteFileWhole(link.c_str(), text.data(), text.size());
}

// The POSIX build removes the link itself; the Windows build cannot do that
// under Wine without removing the file it leads to, so it refuses.
#if defined(_WIN32)
constexpr bool kRemovesLinks = false;
#else
constexpr bool kRemovesLinks = true;
#endif

std::vector<LinkCase> LinkCases() {
    std::vector<LinkCase> cases;
    for (const bool readOnly : {true, false}) {
        const std::string target = readOnly ? "ToReadOnly" : "ToWritable";
        auto add = [&](const std::string& label, auto call, bool succeeds, After after) {
            cases.push_back({label + target, readOnly, call, succeeds, after});
        };
        add("ClearReadOnly", ClearReadOnly, false, After::LinkKept);
        add("MakeReadOnly", MakeReadOnly, false, After::LinkKept);
        add("RemoveFile", Remove, kRemovesLinks,
            kRemovesLinks ? After::LinkRemoved : After::LinkKept);
        for (const char* mode : {"wb", "r+b", "ab", "rb+", "w+b"}) {
            std::string label = "Open";
            for (const char* c = mode; *c != '\0'; ++c)
                label += *c == '+' ? "Plus" : std::string(1, static_cast<char>(*c - 'a' + 'A'));
            add(
                label,
                [mode](const Scratch&, const std::string& link) { return Opens(link, mode); },
                false, After::LinkKept);
        }
        add("CopyFileToReplacing", CopyOver, true, After::LinkReplaced);
        add("CopyFileToFailIfExists", CopyBeside, false, After::LinkKept);
        add(
            "CopyContentsToReplacing",
            [](const Scratch& s, const std::string& link) { return CopyReadOver(s, link, false); },
            true, After::LinkReplaced);
        add(
            "CopyContentsToFailIfExists",
            [](const Scratch& s, const std::string& link) { return CopyReadOver(s, link, true); },
            false, After::LinkKept);
        add("CopyFileWholeReplacing", CopyWholeOver, true, After::LinkReplaced);
        add("CopyFileWholeNotReplacing", CopyWholeBeside, false, After::LinkKept);
        add("WriteFileWhole", WriteWhole, true, After::LinkReplaced);
        add("OpenForRewriting", Rewrite, false, After::LinkKept);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachCall, ThroughAFileLink, ::testing::ValuesIn(LinkCases()),
                         [](const auto& info) { return info.param.label; });

// Reading goes through a link: a game file may be one.
TEST(Links, AreFollowedForReading) {
    Scratch s;
    HostLinks links(s);
    s.MakeDirs("F18\\data");
    s.MakeDirs("elsewhere");
    s.Write("elsewhere\\fence.dat", "the player's own");
    links.Make("F18\\data\\fence.dat", "elsewhere\\fence.dat");
    const std::string link = s.Win("F18\\data\\fence.dat");
    FILE* f = platform::OpenStream(link.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char text[32] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 16u);
    std::fclose(f);
    EXPECT_EQ(std::string(text), "the player's own");
    EXPECT_TRUE(platform::IsFile(link.c_str()));
    EXPECT_TRUE(platform::CopyFileUnflushed(link.c_str(), s.Win("F18\\copy.dat").c_str(), true));
    EXPECT_EQ(s.Text("F18\\copy.dat"), "the player's own");
}

// iraq\backup is a link to a folder of the player's: removing it as an empty
// folder, or making it, touches neither the link nor the folder it leads to.
TEST(Links, ToAFolderAreNeitherRemovedNorRemade) {
    Scratch s;
    HostLinks links(s);
    s.MakeDirs("F18\\iraq");
    s.MakeDirs("elsewhere\\empty");
    s.MakeDirs("elsewhere\\saves");
    s.Write("elsewhere\\saves\\fence.dat", "the player's own");
    links.Make("F18\\iraq\\backup", "elsewhere\\empty");
    links.Make("F18\\iraq\\saves", "elsewhere\\saves");
    for (const char* name :
         {"F18\\iraq\\backup", "F18\\iraq\\backup\\", "F18\\iraq\\saves", "F18\\iraq\\saves\\"}) {
        EXPECT_FALSE(platform::RemoveEmptyDirectory(s.Win(name).c_str())) << name;
        EXPECT_FALSE(platform::MakeDirectory(s.Win(name).c_str())) << name;
        EXPECT_FALSE(platform::SetAttributes(s.Win(name).c_str(), platform::kAttrReadOnly)) << name;
    }
    EXPECT_TRUE(links.IsHostLink("F18\\iraq\\backup"));
    EXPECT_TRUE(links.IsHostLink("F18\\iraq\\saves"));
    EXPECT_TRUE(platform::IsFolder(s.Win("elsewhere\\empty").c_str()));
    EXPECT_EQ(s.Text("elsewhere\\saves\\fence.dat"), "the player's own");
    // A real empty folder still goes.
    s.MakeDirs("F18\\iraq\\plugin");
    EXPECT_TRUE(platform::RemoveEmptyDirectory(s.Win("F18\\iraq\\plugin\\").c_str()));
    EXPECT_FALSE(s.Exists("F18\\iraq\\plugin"));
}

// A link that leads nowhere: writing there must not create the file it names.
TEST(Links, ThatLeadNowhereAreNotWrittenThrough) {
    Scratch s;
    HostLinks links(s);
    s.MakeDirs("F18\\data");
    s.MakeDirs("elsewhere");
    links.Make("F18\\data\\fence.dat", "elsewhere\\fence.dat");
    links.Make("F18\\data\\ncapelab.dat", "elsewhere\\ncapelab.dat");
    for (const char* mode : {"wb", "ab", "w+b"}) {
        EXPECT_FALSE(Opens(s.Win("F18\\data\\fence.dat"), mode)) << mode;
        EXPECT_FALSE(s.Exists("elsewhere\\fence.dat")) << mode;
    }
    EXPECT_FALSE(platform::MakeDirectory(s.Win("F18\\data\\fence.dat").c_str()));
    EXPECT_FALSE(platform::OpenForRewriting(s.Win("F18\\data\\fence.dat").c_str()));
    EXPECT_FALSE(s.Exists("elsewhere\\fence.dat"));
    const std::string text = "the theatre's copy";
    EXPECT_TRUE(platform::WriteFileWhole(s.Win("F18\\data\\ncapelab.dat").c_str(), text.data(),
                                         text.size()));
    EXPECT_FALSE(s.Exists("elsewhere\\ncapelab.dat"));
    EXPECT_EQ(s.Text("F18\\data\\ncapelab.dat"), text);
#if !defined(_WIN32)
    // Wine shows no such link to Windows programs: only natively is it seen
    // as the existing name that "never overwrite" keeps.
    EXPECT_TRUE(platform::IsLink(s.Win("F18\\data\\fence.dat").c_str()));
    s.Write("F18\\new.dat", "new");
    EXPECT_FALSE(platform::CopyFileWhole(s.Win("F18\\new.dat").c_str(),
                                         s.Win("F18\\data\\fence.dat").c_str(), false));
    EXPECT_FALSE(platform::CopyFileUnflushed(s.Win("F18\\new.dat").c_str(),
                                             s.Win("F18\\data\\fence.dat").c_str(), true));
    EXPECT_TRUE(links.IsHostLink("F18\\data\\fence.dat"));
#endif
}

// A temporary name of ours that is a link is the player's: clean-up keeps it
// and the file it leads to.
TEST(Links, OfTheTemporaryFormAreNotCleanedUp) {
    Scratch s;
    HostLinks links(s);
    s.MakeDirs("F18\\data");
    s.MakeDirs("elsewhere");
    const PlayersFile players(s, "elsewhere\\fence.dat", "the player's own", true);
    links.Make("F18\\data\\~zrv0a1b2c.tmp", "elsewhere\\fence.dat");
    s.Write("F18\\data\\~zrvzz9x8y.tmp", "left by a killed run");
    platform::RemoveTemporaryFiles(s.Win("F18\\data\\").c_str());
    players.ExpectUntouched("clean-up");
    EXPECT_TRUE(links.IsHostLink("F18\\data\\~zrv0a1b2c.tmp"));
    EXPECT_FALSE(s.Exists("F18\\data\\~zrvzz9x8y.tmp"));
}

struct PathCase {
    const char* base;  // relative to the scratch root
    const char* path;
    bool link;     // IsLink(path)
    bool reached;  // ReachedWithoutLinks(base, path)
};

// A small installation: JF18 is a link to the game folder F18 (a normal
// installation); in F18, data\link.dat leads to a file and iraq to a folder
// elsewhere.
TEST(Links, AreFoundAtTheFinalComponentAndBelowTheBase) {
    Scratch s;
    HostLinks links(s);
    s.MakeDirs("F18\\data");
    s.MakeDirs("F18\\ncape\\objects");
    s.MakeDirs("elsewhere\\theatre");
    s.Write("F18\\data\\fence.dat", "JF18's own");
    s.Write("elsewhere\\fence.dat", "the player's own");
    s.Write("elsewhere\\theatre\\iraq.smp", "the player's own");
    links.Make("F18\\data\\link.dat", "elsewhere\\fence.dat");
    links.Make("F18\\iraq", "elsewhere\\theatre");
    links.Make("JF18", "F18");
    const PathCase cases[] = {
        {"F18\\", "F18", false, true},
        {"F18\\", "F18\\", false, true},
        {"F18\\", "F18\\data\\fence.dat", false, true},
        {"F18", "F18\\DATA\\Fence.dat", false, true},
        {"f18\\", "F18\\data\\fence.dat", false, true},
        {"F18\\", "F18\\data\\link.dat", true, false},
        {"F18\\", "F18\\iraq", true, false},
        {"F18\\", "F18\\iraq\\", true, false},
        {"F18\\", "F18\\iraq\\iraq.smp", false, false},
        {"F18\\", "F18\\iraq\\backup\\fence.dat", false, false},
        {"F18\\", "F18\\ncape\\objects\\new.dat", false, true},
        {"F18\\", "F18\\missing\\deeper\\new.dat", false, true},
        {"F18\\", "F18\\data\\..\\..\\elsewhere\\fence.dat", false, false},
        {"F18\\", "F18\\.\\data\\fence.dat", false, false},
        {"F18\\data\\", "F18\\ncape\\objects", false, false},
        {"F1", "F18\\data\\fence.dat", false, false},
        {"F18\\", "JF18\\data\\fence.dat", false, false},
        {"JF18\\", "JF18", true, true},
        {"JF18\\", "JF18\\data\\fence.dat", false, true},
        {"JF18\\", "JF18\\data\\link.dat", true, false},
        {"JF18\\", "JF18\\iraq\\iraq.smp", false, false},
        {"elsewhere\\", "elsewhere\\fence.dat", false, true},
    };
    for (const PathCase& c : cases) {
        const std::string path = s.Win(c.path);
        EXPECT_EQ(platform::IsLink(path.c_str()), c.link) << c.path;
        EXPECT_EQ(platform::ReachedWithoutLinks(s.Win(c.base).c_str(), path.c_str()), c.reached)
            << c.base << " / " << c.path;
    }
    EXPECT_FALSE(platform::IsLink(s.Win("F18\\none.dat").c_str()));
    EXPECT_FALSE(platform::IsLink("C:\\"));
    EXPECT_FALSE(platform::ReachedWithoutLinks(nullptr, s.Win("F18").c_str()));
}

}  // namespace
