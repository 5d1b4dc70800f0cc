// Held folders: once a run holds the installation's folders, a folder swapped
// for a link to a player's folder elsewhere leads the seam's changes nowhere.
// Each call either acts on the folder held or fails with the link's text, and
// nothing elsewhere changes. Both builds run this: natively, and under Wine
// against the real API with the links made on the host.
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/changes.h"
#include "platform/file_contents.h"
#include "platform/files.h"
#include "platform/held_folders.h"
#include "platform/positioned_file.h"
#include "platform/run_lock.h"
#include "platform/whole_file.h"
#include "tests/support/host_link.h"
#include "tests/support/scratch.h"

using testsupport::Bytes;
using testsupport::HostLinks;
using testsupport::Scratch;

namespace {

const std::string kLinkText = "Too many levels of symbolic links";

uint64_t ModeOf(const Scratch& s, const std::string& relative) {
#if defined(_WIN32)
    return GetFileAttributesA(s.Win(relative).c_str());
#else
    struct stat st = {};
    return ::lstat(s.Local(relative).c_str(), &st) == 0 ? st.st_mode & 07777 : ~uint64_t{0};
#endif
}

// Every name in a folder (not below it) with its bytes and mode.
std::map<std::string, std::pair<std::vector<uint8_t>, uint64_t>> Snapshot(const Scratch& s,
                                                                          const std::string& dir) {
    std::map<std::string, std::pair<std::vector<uint8_t>, uint64_t>> seen;
    std::string name;
    platform::FindHandle* find = platform::FindFirst(s.Win(dir + "\\*").c_str(), &name);
    for (bool more = find != nullptr; more; more = platform::FindNext(find, &name)) {
        if (name == "." || name == "..") continue;
        const std::string relative = dir + "\\" + name;
        seen[name] = {
            platform::IsFile(s.Win(relative).c_str()) ? s.Read(relative) : std::vector<uint8_t>{},
            ModeOf(s, relative)};
    }
    platform::FindEnd(find);
    return seen;
}

// JF18's folders, with the files a conversion's calls name in the backup
// folder, and a player's folder elsewhere holding files of the same names.
struct Installation {
    Scratch s;
    HostLinks links{s};
    platform::HeldFolders held;

    Installation() {
        for (const char* dir : {"F18\\iraq\\backup\\empty", "elsewhere\\empty", "F18\\src"})
            s.MakeDirs(dir);
        s.Write("F18\\src\\new.dat", "the theatre's copy");
        for (const char* dir : {"F18\\iraq\\backup\\", "elsewhere\\"}) {
            const std::string owner = dir[0] == 'F' ? "ours " : "the player's ";
            s.Write(std::string(dir) + "fence.dat", owner + "fence");
            s.Write(std::string(dir) + "ruin.pcx", owner + "ruin");
            s.SetReadOnly(std::string(dir) + "ruin.pcx", true);
            s.Write(std::string(dir) + (dir[0] == 'F' ? "~zrvaaaaaa.tmp" : "~zrvbbbbbb.tmp"),
                    owner + "leftover");
        }
    }
    std::string Win(const std::string& relative) const { return s.Win(relative); }
    void HoldAll() {
        std::string why;
        for (const char* dir : {"F18\\", "F18\\iraq\\", "F18\\iraq\\backup\\"})
            ASSERT_TRUE(held.Hold(Win(dir).c_str(), &why)) << why;
    }
    void Swap() { links.SwapForLink("F18\\iraq\\backup", "F18\\iraq\\moved", "elsewhere"); }
};

struct HeldCase {
    std::string label;
    std::function<bool(const Installation&)> call;
    bool reportsWhy = true;  // a call that fails says why
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.label; }

bool WritesStream(const std::string& path, const char* mode) {
    FILE* f = platform::OpenStream(path.c_str(), mode);
    if (f == nullptr) return false;
    const bool ok = std::fputs("X", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

std::vector<HeldCase> Calls() {
    const std::string b = "F18\\iraq\\backup\\";
    std::vector<HeldCase> cases = {
        {"MakeDirectory",
         [b](const Installation& i) {
             return platform::MakeDirectory(i.Win(b + "new\\").c_str());
         }},
        {"CopyFileUnflushedReplacing",
         [b](const Installation& i) {
             return platform::CopyFileUnflushed(i.Win("F18\\src\\new.dat").c_str(),
                                                i.Win(b + "fence.dat").c_str(), false);
         }},
        {"CopyFileUnflushedNew",
         [b](const Installation& i) {
             return platform::CopyFileUnflushed(i.Win("F18\\src\\new.dat").c_str(),
                                                i.Win(b + "added.dat").c_str(), true);
         }},
        {"CopyContentsUnflushedReplacing",
         [b](const Installation& i) {
             platform::FileContents source;
             return platform::ReadFileContents(i.Win("F18\\src\\new.dat").c_str(), &source) &&
                    platform::CopyContentsUnflushed(source, i.Win(b + "fence.dat").c_str(), false);
         }},
        {"CopyFileWholeReplacing",
         [b](const Installation& i) {
             return platform::CopyFileWhole(i.Win("F18\\src\\new.dat").c_str(),
                                            i.Win(b + "fence.dat").c_str(), true);
         }},
        {"CopyFileWholeNew",
         [b](const Installation& i) {
             return platform::CopyFileWhole(i.Win("F18\\src\\new.dat").c_str(),
                                            i.Win(b + "added.dat").c_str(), false);
         }},
        {"WriteFileWhole",
         [b](const Installation& i) {
             return platform::WriteFileWhole(i.Win(b + "record.txt").c_str(), "record", 6);
         }},
        {"WriteFileWholeOver",
         [b](const Installation& i) {
             return platform::WriteFileWhole(i.Win(b + "fence.dat").c_str(), "record", 6);
         }},
        {"RemoveFile",
         [b](const Installation& i) {
             return platform::RemoveFile(i.Win(b + "fence.dat").c_str());
         }},
        {"RemoveEmptyDirectory",
         [b](const Installation& i) {
             return platform::RemoveEmptyDirectory(i.Win(b + "empty\\").c_str());
         }},
        {"ClearReadOnly",
         [b](const Installation& i) {
             return platform::SetAttributes(i.Win(b + "ruin.pcx").c_str(), platform::kAttrNormal);
         }},
        {"MakeReadOnly",
         [b](const Installation& i) {
             return platform::SetAttributes(i.Win(b + "fence.dat").c_str(),
                                            platform::kAttrReadOnly);
         }},
        {"OpenForRewriting",
         [b](const Installation& i) {
             platform::PositionedFile file =
                 platform::OpenForRewriting(i.Win(b + "fence.dat").c_str());
             return file && file.WriteAt(0, "X", 1) && file.Close();
         }},
        {"OpenForRewritingNew",
         [b](const Installation& i) {
             platform::PositionedFile file =
                 platform::OpenForRewriting(i.Win(b + "added.dat").c_str());
             return file && file.WriteAt(0, "X", 1) && file.Close();
         }},
        {"WholeFileCopiedOver",
         [b](const Installation& i) {
             platform::WholeFile file;
             return file.Begin(i.Win(b + "fence.dat").c_str()) &&
                    file.CopyFrom(i.Win("F18\\src\\new.dat").c_str()) &&
                    file.Commit(platform::Replace::Yes, platform::Durability::Flushed);
         }},
        {"WholeFileWrittenNew",
         [b](const Installation& i) {
             platform::WholeFile file;
             return file.Begin(i.Win(b + "added.dat").c_str()) && file.Write("X", 1) &&
                    file.Commit(platform::Replace::No, platform::Durability::Unflushed);
         }},
        // Whether ours went: the call reports nothing.
        {"RemoveTemporaryFiles",
         [b](const Installation& i) {
             platform::RemoveTemporaryFiles(i.Win(b).c_str());
             return !i.s.Exists("F18\\iraq\\moved\\~zrvaaaaaa.tmp");
         },
         false},
        {"RunLock",
         [b](const Installation& i) {
             platform::RunLock lock;
             return lock.Acquire(i.Win(b).c_str(), "Zorvane.lock", 0) ==
                    platform::RunLock::Result::Locked;
         }},
    };
    for (const char* mode : {"wb", "ab", "r+b"}) {
        const std::string name = mode[0] == 'w' ? "Wb" : mode[0] == 'a' ? "Ab" : "RPlusB";
        cases.push_back({"OpenStream" + name, [b, mode](const Installation& i) {
                             return WritesStream(i.Win(b + "fence.dat"), mode);
                         }});
        if (mode[0] != 'r')
            cases.push_back({"OpenStreamNew" + name, [b, mode](const Installation& i) {
                                 return WritesStream(i.Win(b + "added.dat"), mode);
                             }});
    }
    return cases;
}

class AHeldFolderSwapped : public ::testing::TestWithParam<HeldCase> {};

// The backup folder, held, is moved away and a link to the player's folder
// put in its place; then the call is made on a path in it.
TEST_P(AHeldFolderSwapped, LeadsNoChangeElsewhere) {
    Installation i;
    i.HoldAll();
    const auto before = Snapshot(i.s, "elsewhere");
    const auto ours = Snapshot(i.s, "F18\\iraq\\backup");
    i.Swap();
    const bool ok = GetParam().call(i);
    const std::string why = platform::LastErrorText();
    EXPECT_EQ(Snapshot(i.s, "elsewhere"), before);
    if (!ok) {
        if (GetParam().reportsWhy) {
            EXPECT_EQ(why, kLinkText);
        }
    } else {
        // The call acted on the folder held, now by another name.
        EXPECT_NE(Snapshot(i.s, "F18\\iraq\\moved"), ours);
    }
    EXPECT_TRUE(i.links.IsHostLink("F18\\iraq\\backup"));
}

INSTANTIATE_TEST_SUITE_P(EachCall, AHeldFolderSwapped, ::testing::ValuesIn(Calls()),
                         [](const auto& info) { return info.param.label; });

// Held, the folders change as by path: the seam's calls work through them,
// names matched ignoring case as the files are on disk.
TEST(HeldFolders, AreChangedThroughAsByPath) {
    Installation i;
    std::string why;
    ASSERT_TRUE(i.held.Hold(i.Win("F18").c_str(), &why)) << why;
    ASSERT_TRUE(i.held.Hold(i.Win("f18\\IRAQ\\Backup\\").c_str(), &why)) << why;
    EXPECT_TRUE(platform::HoldingFolders());
    const std::string b = "F18\\IRAQ\\BACKUP\\";
    EXPECT_TRUE(platform::WriteFileWhole(i.Win(b + "record.txt").c_str(), "record", 6));
    EXPECT_TRUE(platform::CopyFileWhole(i.Win("F18\\src\\new.dat").c_str(),
                                        i.Win(b + "FENCE.DAT").c_str(), true));
    EXPECT_TRUE(platform::MakeDirectory(i.Win(b + "Made\\").c_str()));
    EXPECT_TRUE(platform::SetAttributes(i.Win(b + "Ruin.Pcx").c_str(), platform::kAttrNormal));
    EXPECT_TRUE(platform::RemoveFile(i.Win(b + "RUIN.pcx").c_str()));
    EXPECT_TRUE(platform::RemoveEmptyDirectory(i.Win(b + "EMPTY").c_str()));
    platform::RemoveTemporaryFiles(i.Win(b).c_str());
    EXPECT_EQ(i.s.Text("F18\\iraq\\backup\\record.txt"), "record");
    EXPECT_EQ(i.s.Text("F18\\iraq\\backup\\fence.dat"), "the theatre's copy");
    EXPECT_FALSE(i.s.Exists("F18\\iraq\\backup\\FENCE.DAT") &&
                 !platform::SameFile(i.Win("F18\\iraq\\backup\\FENCE.DAT").c_str(),
                                     i.Win("F18\\iraq\\backup\\fence.dat").c_str()));
    EXPECT_TRUE(platform::IsFolder(i.Win("F18\\iraq\\backup\\Made").c_str()));
    EXPECT_FALSE(i.s.Exists("F18\\iraq\\backup\\ruin.pcx"));
    EXPECT_FALSE(i.s.Exists("F18\\iraq\\backup\\empty"));
    EXPECT_FALSE(i.s.Exists("F18\\iraq\\backup\\~zrvaaaaaa.tmp"));
    // A missing folder on the way fails as by path; outside every held
    // folder the seam works by path.
    EXPECT_FALSE(platform::WriteFileWhole(i.Win(b + "none\\x.dat").c_str(), "x", 1));
    EXPECT_TRUE(platform::WriteFileWhole(i.Win("elsewhere\\out.dat").c_str(), "x", 1));
    platform::ReleaseHeldFolders();
    EXPECT_FALSE(platform::HoldingFolders());
}

struct RefusedCase {
    const char* linked;  // made a link to "elsewhere" before it is held
    const char* held;    // held after F18
    const char* why;     // the message, after the scratch root
};

// A place that is a link, or no folder, when it is held is refused with a
// message naming it, and a call below it writes nothing there.
TEST(HeldFolders, RefuseALinkWhenHeldNamingIt) {
    const RefusedCase cases[] = {
        {"F18\\iraq\\backup", "F18\\iraq\\backup\\",
         "F18\\iraq\\backup\\ is a link to another place"},
        {"F18\\iraq", "F18\\iraq\\backup\\", "F18\\iraq\\ is a link to another place"},
        {nullptr, "F18\\iraq\\none\\", "F18\\iraq\\none\\ does not exist"},
        {nullptr, "F18\\src\\new.dat\\", "F18\\src\\new.dat\\ is not a folder"},
    };
    for (const RefusedCase& c : cases) {
        Installation i;
        if (c.linked != nullptr) i.links.SwapForLink(c.linked, "F18\\moved", "elsewhere");
        std::string why;
        ASSERT_TRUE(i.held.Hold(i.Win("F18\\").c_str(), &why)) << why;
        EXPECT_FALSE(i.held.Hold(i.Win(c.held).c_str(), &why)) << c.held;
        EXPECT_EQ(why, i.Win(c.why));
        const auto before = Snapshot(i.s, "elsewhere");
        // Held or not, what lies below F18 is reached without a link.
        const bool written =
            platform::WriteFileWhole(i.Win("F18\\iraq\\backup\\record.txt").c_str(), "record", 6);
        EXPECT_EQ(written, c.linked == nullptr) << c.held;
        if (c.linked != nullptr) {
            EXPECT_EQ(platform::LastErrorText(), kLinkText);
        }
        platform::RemoveTemporaryFiles(i.Win("F18\\iraq\\backup\\").c_str());
        EXPECT_EQ(Snapshot(i.s, "elsewhere"), before) << c.held;
    }
    // Held first, the installation's folder may itself be reached through a
    // link; a second root is refused.
    Installation i;
    i.links.Make("JF18", "F18");
    std::string why;
    EXPECT_TRUE(i.held.Hold(i.Win("JF18\\").c_str(), &why)) << why;
    EXPECT_TRUE(i.held.Hold(i.Win("JF18\\iraq\\").c_str(), &why)) << why;
    EXPECT_FALSE(i.held.Hold(i.Win("elsewhere\\").c_str(), &why));
    EXPECT_EQ(why, i.Win("elsewhere\\") + " is not inside the folder held, " + i.Win("JF18\\"));
}

// A conversion's writes in the backup folder, with the folder swapped for a
// link before each of its changes in turn: whatever the point, nothing
// elsewhere changes.
TEST(HeldFolders, SwappedAtAnyChangeLeaveElsewhereAlone) {
    const auto sequence = [](const Installation& i) {
        const std::string b = i.Win("F18\\iraq\\backup\\");
        platform::RemoveTemporaryFiles(b.c_str());
        platform::WriteFileWhole((b + "record.txt").c_str(), "record", 6);
        platform::CopyFileWhole(i.Win("F18\\src\\new.dat").c_str(), (b + "fence.dat").c_str(),
                                true);
        platform::SetAttributes((b + "ruin.pcx").c_str(), platform::kAttrNormal);
        platform::RemoveFile((b + "ruin.pcx").c_str());
        platform::RemoveEmptyDirectory((b + "empty\\").c_str());
    };
    struct Swapper {
        Installation* installation;
        long at;
        long seen = 0;
    };
    long changes = 0;
    {
        Installation i;
        i.HoldAll();
        Swapper count{&i, 0};
        platform::SetChangeHookForTests(
            [](platform::Change, void* context) {
                ++static_cast<Swapper*>(context)->seen;
                return 0;
            },
            &count);
        sequence(i);
        platform::SetChangeHookForTests(nullptr, nullptr);
        changes = count.seen;
    }
    ASSERT_GT(changes, 5);
    for (long at = 1; at <= changes; ++at) {
        Installation i;
        i.HoldAll();
        const auto before = Snapshot(i.s, "elsewhere");
        Swapper swapper{&i, at};
        platform::SetChangeHookForTests(
            [](platform::Change, void* context) {
                Swapper& s = *static_cast<Swapper*>(context);
                if (++s.seen == s.at) s.installation->Swap();
                return 0;
            },
            &swapper);
        sequence(i);
        platform::SetChangeHookForTests(nullptr, nullptr);
        EXPECT_EQ(Snapshot(i.s, "elsewhere"), before) << "swapped before change " << at;
    }
}

}  // namespace

// Below a held folder, a file that is a link to a player's file (or to
// nothing) is refused or replaced as a name, as by path: what it leads to
// keeps its bytes and mode, and nothing is made where it leads.
TEST(HeldFolders, WriteNothingThroughAFileLink) {
    Installation i;
    i.links.Make("F18\\iraq\\backup\\link.dat", "elsewhere\\fence.dat");
    i.links.Make("F18\\iraq\\backup\\nowhere.dat", "elsewhere\\none.dat");
    i.HoldAll();
    const auto before = Snapshot(i.s, "elsewhere");
    const std::string b = "F18\\iraq\\backup\\";
    for (const char* name : {"link.dat", "nowhere.dat"}) {
        const std::string path = i.Win(b + name);
        platform::SetAttributes(path.c_str(), platform::kAttrReadOnly);
        for (const char* mode : {"wb", "ab", "r+b"}) WritesStream(path, mode);
        platform::PositionedFile file = platform::OpenForRewriting(path.c_str());
        if (file) file.WriteAt(0, "X", 1);
        file.Close();
        EXPECT_EQ(Snapshot(i.s, "elsewhere"), before) << name;
    }
    EXPECT_TRUE(i.links.IsHostLink(b + "link.dat"));
    // Replaced as a name by a whole write; never removed through.
    EXPECT_TRUE(platform::WriteFileWhole(i.Win(b + "nowhere.dat").c_str(), "ours", 4));
    EXPECT_TRUE(platform::CopyFileWhole(i.Win("F18\\src\\new.dat").c_str(),
                                        i.Win(b + "link.dat").c_str(), true));
    EXPECT_EQ(i.s.Text(b + "link.dat"), "the theatre's copy");
    EXPECT_EQ(i.s.Text(b + "nowhere.dat"), "ours");
    EXPECT_EQ(Snapshot(i.s, "elsewhere"), before);
}

#if defined(_WIN32)
// Held, a folder cannot be renamed or replaced by another program; let go,
// it can.
TEST(HeldFolders, CannotBeMovedAwayWhileHeld) {
    Installation i;
    i.HoldAll();
    const std::string backup = i.Win("F18\\iraq\\backup");
    EXPECT_FALSE(MoveFileA(backup.c_str(), i.Win("F18\\iraq\\moved").c_str()));
    EXPECT_TRUE(platform::IsFolder(backup.c_str()));
    platform::ReleaseHeldFolders();
    EXPECT_TRUE(MoveFileA(backup.c_str(), i.Win("F18\\iraq\\moved").c_str()));
}
#endif
