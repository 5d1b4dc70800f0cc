// The swapper over a JF18 installation that is not as it should be: a
// theatre without one of its data files, a wrapper.dll that is missing, too
// short or holds the key too near its end, a disk that fills while the data
// files are copied, and paths of 180 to 260 characters. Whatever happens,
// nothing of the player's is lost or grown.
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installation/game_keys.h"
#include "installation/run_lock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/run_lock.h"
#include "platform/temporary_name.h"
#include "tests/support/recording_dialog.h"
#include "swapper/SideNames.h"
#include "swapper/Swap.h"
#include "swapper/Theatres.h"
#include "tests/reliability/installation.h"
#include "tests/support/converted_theatre.h"

using testsupport::Scratch;

namespace reliability {
namespace {

constexpr const char* kDataNames[] = {"fence.dat", "ncapelab.dat", "sdefmape.bmp"};
constexpr const char* kNoKeyphrase = "couldn't file keyphrase";
constexpr const char* kNothingWritten =
    "JF18's theatre was not changed: nothing of the switch to iraq was written, and JF18 is as "
    "it was.";
constexpr const char* kPutBack =
    "JF18's theatre was not changed: the switch to iraq could not be completed, and what it had "
    "changed is back as it was.";

Bytes Filler(std::size_t size, uint32_t seed) {
    std::minstd_rand random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

Bytes DataFile(const std::string& theatre, const std::string& name, std::size_t size = 3000) {
    return Filler(size, static_cast<uint32_t>(std::hash<std::string>{}(theatre + name)));
}

Bytes Join(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes KeyEntry() {
    return {std::begin(swapper::BriefingKeyEntry), std::end(swapper::BriefingKeyEntry)};
}
Bytes NcapeTable() {
    return {std::begin(swapper::kNcapeSideNameTable), std::end(swapper::kNcapeSideNameTable)};
}
Bytes IraqTable() {
    return {std::begin(swapper::kIraqSideNameTable), std::end(swapper::kIraqSideNameTable)};
}

void ExpectNoTemporaryFiles(const Scratch& s, const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(s.Local(folder)))
        EXPECT_FALSE(platform::IsTemporaryName(entry.path().filename().c_str())) << entry.path();
}

// JF18 in `dir` (relative, ending in a backslash) with ncape active.
struct Jf18 {
    Jf18(Scratch& scratch, std::string directory, std::size_t dataSize = 3000)
        : s(scratch), dir(std::move(directory)) {
        for (const char* theatre : {"ncape", "iraq"}) {
            s.MakeDirs(dir + theatre);
            for (const char* name : kDataNames)
                s.Write(dir + theatre + "\\" + name, DataFile(theatre, name, dataSize));
        }
        s.MakeDirs(dir + "data");
        s.MakeDirs(dir + "Mission");
        s.MakeDirs(dir + "iraqMission");
        converted = testsupport::WriteConvertedTheatre(s, dir);
        for (const char* name : kDataNames)
            s.Write(dir + "data\\" + name, DataFile("ncape", name, dataSize));
        s.Write(dir + "wrapper.dll",
                Join(Join(Filler(500, 1), KeyEntry()), Join(NcapeTable(), Filler(200, 2))));
        s.SetValue(installation::kF18Key, "WorldPath", s.Win(dir + "ncape\\"));
        s.SetValue(installation::kF18Key, "terrain", s.Win(dir + "ncape\\"));
        s.SetValue(installation::kF18Key, "WorldName", "ncape");
        s.SetValue(installation::kF18Key, "mission", s.Win(dir + "Mission\\"));
    }
    // The messages of a swap. No box that waits for the player may keep
    // another run out: each finds the run lock free (or no folder to lock).
    // With `withoutDataFiles` a theatre that lacks data files is switched as
    // on the player's yes.
    Lines Swap(const char* theatre, bool withoutDataFiles = false) {
        testsupport::RecordingDialog dialog;
        dialog.onMessage = [this](const char* text) {
            platform::RunLock other;
            EXPECT_NE(other.Acquire(s.Win(dir).c_str(), installation::kRunLockName, 0),
                      platform::RunLock::Result::Busy)
                << "the run lock is held while this box waits: " << text;
        };
        swapper::SwapTheatre(dialog, theatre,
                             [withoutDataFiles](const std::string&) { return withoutDataFiles; });
        return dialog.Messages();
    }
    // Everything the switch may change, to compare before and after.
    Bytes State() const {
        Bytes state;
        for (const char* value : {"WorldPath", "terrain", "WorldName", "mission"}) {
            const std::string text = s.Value(installation::kF18Key, value) + '\n';
            state.insert(state.end(), text.begin(), text.end());
        }
        for (const std::string file :
             {"data\\fence.dat", "data\\ncapelab.dat", "data\\sdefmape.bmp", "wrapper.dll"})
            state = Join(state, Join(s.Read(dir + file), {'|'}));
        return state;
    }
    void ExpectRegistryFor(const std::string& theatre) {
        EXPECT_EQ(s.Value(installation::kF18Key, "WorldPath"), s.Win(dir + theatre + "\\"));
        EXPECT_EQ(s.Value(installation::kF18Key, "terrain"), s.Win(dir + theatre + "\\"));
        EXPECT_EQ(s.Value(installation::kF18Key, "WorldName"), theatre);
        EXPECT_EQ(s.Value(installation::kF18Key, "mission"),
                  s.Win(dir + (theatre == "iraq" ? "iraqMission\\" : "Mission\\")));
    }
    Scratch& s;
    std::string dir;
    bool converted = false;  // the completion mark could be written
};

// A theatre without one of the three, switched on the player's yes: JF18
// keeps its own, the others switch.
class MissingDataFile : public ::testing::TestWithParam<int> {};

TEST_P(MissingDataFile, KeepsJF18sOwnCopyOfIt) {
    Scratch s;
    Jf18 f(s, "F18\\");
    const std::string missing = kDataNames[GetParam()];
    std::filesystem::remove(s.Local(f.dir + "iraq\\" + missing));
    EXPECT_EQ(f.Swap("iraq", true), Lines{});
    f.ExpectRegistryFor("iraq");
    for (const char* name : kDataNames)
        EXPECT_EQ(s.Read(f.dir + "data\\" + name),
                  DataFile(name == missing ? "ncape" : "iraq", name))
            << name;
    EXPECT_EQ(s.Read(f.dir + "wrapper.dll"),
              Join(Join(Filler(500, 1), KeyEntry()), Join(IraqTable(), Filler(200, 2))));
}

INSTANTIATE_TEST_SUITE_P(EachFile, MissingDataFile, ::testing::Range(0, 3), [](const auto& info) {
    return std::string(info.param == 0 ? "fence" : info.param == 1 ? "ncapelab" : "sdefmape");
});

// A disk that fills while the data files are copied: the copies are made
// before anything is changed, so the first that fails is named with the
// system's reason and JF18 stays wholly as it was.
TEST(FullDisk, ADataFileThatCannotBeCopiedChangesNothing) {
    Scratch s;
    Jf18 f(s, "F18\\", 20000);
    const Bytes wrapper = s.Read(f.dir + "wrapper.dll");
    Lines messages;
    {
        testsupport::WriteLimit full(
            10000);  // system.reg and wrapper.dll fit, the data files do not
        messages = f.Swap("iraq");
    }
    f.ExpectRegistryFor("ncape");
    for (const char* name : kDataNames)
        EXPECT_EQ(s.Read(f.dir + "data\\" + name), DataFile("ncape", name, 20000)) << name;
    EXPECT_EQ(s.Read(f.dir + "wrapper.dll"), wrapper);
    EXPECT_EQ(messages, (Lines{"Trouble copying\n" + s.Win(f.dir + "iraq\\fence.dat") + "\nto\n" +
                                   s.Win(f.dir + "data\\fence.dat") + "\nFile too large",
                               kNothingWritten}));
    ExpectNoTemporaryFiles(s, f.dir + "data");
}

// JF18 on a real small file system (a tmpfs, so root only) with only `free`
// bytes left: the switch is whole or not made at all, a copy that does not
// fit is named with the system's reason, and once there is room a second
// run completes the switch.
class SmallDisk : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SmallDisk, TheSwitchIsWholeOrNotMade) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    Scratch s;
    s.MakeDirs("F18");
    const std::string mountPoint = s.Local("F18");
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    Jf18 f(s, "F18\\", 20000);
    const Bytes wrapper = s.Read(f.dir + "wrapper.dll");
    struct statvfs fs;
    ASSERT_EQ(::statvfs(mountPoint.c_str(), &fs), 0);
    const std::size_t available = fs.f_bavail * fs.f_frsize;
    ASSERT_GT(available, GetParam());
    s.Write(f.dir + "filler", Bytes(available - GetParam(), 0));

    const Lines messages = f.Swap("iraq");
    const bool switched = messages.empty();
    f.ExpectRegistryFor(switched ? "iraq" : "ncape");
    for (const char* name : kDataNames)
        EXPECT_EQ(s.Read(f.dir + "data\\" + name),
                  DataFile(switched ? "iraq" : "ncape", name, 20000))
            << name;
    if (!switched) {
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].rfind("Trouble copying\n", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find("\nNo space left on device"), std::string::npos) << messages[0];
        EXPECT_EQ(messages[1], kNothingWritten);
        EXPECT_EQ(s.Read(f.dir + "wrapper.dll"), wrapper);
    }
    if (GetParam() == 0) {
        EXPECT_FALSE(switched) << "no room for any copy";
    }
    ExpectNoTemporaryFiles(s, f.dir + "data");

    std::filesystem::remove(s.Local(f.dir + "filler"));
    EXPECT_EQ(f.Swap("iraq"), Lines{});
    f.ExpectRegistryFor("iraq");
    for (const char* name : kDataNames)
        EXPECT_EQ(s.Read(f.dir + "data\\" + name), DataFile("iraq", name, 20000)) << name;
    EXPECT_EQ(s.Read(f.dir + "wrapper.dll"),
              Join(Join(Filler(500, 1), KeyEntry()), Join(IraqTable(), Filler(200, 2))));
}

INSTANTIATE_TEST_SUITE_P(FreeBytes, SmallDisk,
                         ::testing::Values(std::size_t{0}, std::size_t{4096}, std::size_t{20480},
                                           std::size_t{45056}),
                         [](const auto& info) { return std::to_string(info.param); });

// As a standard user: the player owns the prefix, JF18's installer (root)
// owns `rootOwned` and gave the player no write access to it. The swap runs
// in a child that drops to uid 65534; its messages come back through a pipe.
// False when the tests do not run as root.
bool SwapAsPlayer(Scratch& s, Jf18& f, const std::vector<std::string>& rootOwned, Lines* messages) {
    if (::geteuid() != 0) return false;
    constexpr uid_t kPlayer = 65534;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(s.PrefixDir()))
        ::lchown(entry.path().c_str(), kPlayer, kPlayer);
    ::chown(s.PrefixDir().c_str(), kPlayer, kPlayer);
    for (const std::string& path : rootOwned) ::chown(s.Local(path).c_str(), 0, 0);
    int pipe[2];
    if (::pipe(pipe) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kPlayer) != 0 || ::setuid(kPlayer) != 0)
            ::_exit(3);
        testsupport::RecordingDialog dialog;
        swapper::SwapTheatre(dialog, "iraq");
        for (const std::string& message : dialog.Messages())
            if (::write(pipe[1], message.c_str(), message.size() + 1) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string all;
    char block[4096];
    for (ssize_t n; (n = ::read(pipe[0], block, sizeof block)) > 0;) all.append(block, n);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    messages->clear();
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = all.find('\0', at);
        messages->push_back(all.substr(at, end - at));
        at = end + 1;
    }
    (void)f;
    return true;
}

// A standard user with a read-only JF18\data: its copies cannot be made
// there, so nothing is switched, registry and wrapper.dll included.
TEST(AsPlayer, AReadOnlyDataFolderChangesNothing) {
    Scratch s;
    Jf18 f(s, "F18\\");
    const Bytes before = f.State();
    Lines messages;
    if (!SwapAsPlayer(s, f, {f.dir + "data"}, &messages)) {
        // Not root: the folder is the test's own, made read-only.
        ::chmod(s.Local(f.dir + "data").c_str(), 0555);
        messages = f.Swap("iraq");
        ::chmod(s.Local(f.dir + "data").c_str(), 0755);
    }
    EXPECT_EQ(messages, (Lines{"Trouble copying\n" + s.Win(f.dir + "iraq\\fence.dat") + "\nto\n" +
                                   s.Win(f.dir + "data\\fence.dat") + "\nPermission denied",
                               kNothingWritten}));
    EXPECT_EQ(f.State(), before);
    f.ExpectRegistryFor("ncape");
    ExpectNoTemporaryFiles(s, f.dir + "data");
}

// A wrapper.dll the player cannot write: found before anything is changed.
TEST(AsPlayer, AWrapperThatCannotBeWrittenChangesNothing) {
    Scratch s;
    Jf18 f(s, "F18\\");
    const Bytes before = f.State();
    Lines messages;
    if (!SwapAsPlayer(s, f, {f.dir + "wrapper.dll"}, &messages))
        GTEST_SKIP() << "a file its owner cannot write needs another user: root only";
    EXPECT_EQ(messages, (Lines{"Trouble opening wrapper.dll", kNothingWritten}));
    EXPECT_EQ(f.State(), before);
    ExpectNoTemporaryFiles(s, f.dir + "data");
}

// The third data file cannot be replaced when its turn comes (a mount point
// in its place: the rename is refused with EBUSY), after the registry and
// the first two files are switched: all of it is put back as it was.
TEST(ThirdCopy, ThatCannotTakeItsPlacePutsBackTheRest) {
    if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
    Scratch s;
    Jf18 f(s, "F18\\");
    const Bytes before = f.State();
    s.Write("held.bmp", DataFile("ncape", "sdefmape.bmp"));
    const std::string target = s.Local(f.dir + "data\\sdefmape.bmp");
    if (::mount(s.Local("held.bmp").c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{target};

    const Lines busy = {"Trouble copying\n" + s.Win(f.dir + "iraq\\sdefmape.bmp") + "\nto\n" +
                            s.Win(f.dir + "data\\sdefmape.bmp") + "\nDevice or resource busy",
                        kPutBack};
    EXPECT_EQ(f.Swap("iraq"), busy);
    EXPECT_EQ(f.State(), before);
    f.ExpectRegistryFor("ncape");
    ExpectNoTemporaryFiles(s, f.dir + "data");

    // A data file JF18 did not have before goes again, and a value it did not
    // have is removed again.
    std::filesystem::remove(s.Local(f.dir + "data\\fence.dat"));
    platform::RegKey* key =
        platform::RegOpen(installation::kF18Key, platform::RegAccess::ReadWrite);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(platform::RegRemoveValue(key, "terrain"));
    platform::RegClose(key);
    EXPECT_EQ(f.Swap("iraq"), busy);
    EXPECT_FALSE(s.Exists(f.dir + "data\\fence.dat"));
    EXPECT_EQ(s.Value(installation::kF18Key, "terrain"), "<missing>");
    EXPECT_EQ(s.Value(installation::kF18Key, "WorldName"), "ncape");
    ExpectNoTemporaryFiles(s, f.dir + "data");
}

// wrapper.dll in a form the patch cannot use: found before anything is
// written, so the message comes with nothing changed, the file included.
struct WrapperCase {
    std::string label;
    Bytes bytes;
    bool readOnly;
};

void PrintTo(const WrapperCase& c, std::ostream* os) { *os << c.label; }

std::vector<WrapperCase> UnusableWrappers() {
    std::vector<WrapperCase> cases;
    for (std::size_t size : {0, 1, 31})
        cases.push_back({"short" + std::to_string(size), Filler(size, 3), true});
    const Bytes key = KeyEntry();
    cases.push_back({"keyCutShort", Bytes(key.begin(), key.end() - 1), true});
    // The key in the last 95 bytes: the 64-byte block would pass the end.
    for (std::size_t after = 0; after < 64; ++after)
        cases.push_back({"keyWith" + std::to_string(after) + "BytesAfter",
                         Join(Join(Filler(700, 4), KeyEntry()), Filler(after, 5)), after % 2 == 0});
    return cases;
}

class UnusableWrapper : public ::testing::TestWithParam<WrapperCase> {};

TEST_P(UnusableWrapper, IsNeitherChangedNorGrown) {
    const WrapperCase& c = GetParam();
    Scratch s;
    Jf18 f(s, "F18\\");
    s.Write(f.dir + "wrapper.dll", c.bytes);
    if (c.readOnly) s.SetReadOnly(f.dir + "wrapper.dll", true);
    EXPECT_EQ(f.Swap("iraq"), Lines{kNoKeyphrase});
    EXPECT_EQ(s.Read(f.dir + "wrapper.dll"), c.bytes);
    EXPECT_EQ(
        platform::GetAttributes(s.Win(f.dir + "wrapper.dll").c_str()) == platform::kAttrReadOnly,
        c.readOnly);
    f.ExpectRegistryFor("ncape");
    for (const char* name : kDataNames)
        EXPECT_EQ(s.Read(f.dir + "data\\" + name), DataFile("ncape", name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Forms, UnusableWrapper, ::testing::ValuesIn(UnusableWrappers()),
                         [](const auto& info) { return info.param.label; });

TEST(UnusableWrapper, AMissingOneIsReportedAndNotMade) {
    Scratch s;
    Jf18 f(s, "F18\\");
    std::filesystem::remove(s.Local(f.dir + "wrapper.dll"));
    EXPECT_EQ(f.Swap("iraq"), Lines{"Trouble finding wrapper.dll"});
    EXPECT_FALSE(s.Exists(f.dir + "wrapper.dll"));
    f.ExpectRegistryFor("ncape");
}

// JF18's WorldPath from 180 to 199 characters, and values too long for the
// 200-byte buffer: the switch is whole when every path it composes fits, and
// otherwise nothing changes.
TEST(LongPaths, TheSwitchIsWholeOrNothing) {
    for (const char* theatre : {"iraq", "ncape"}) {
        for (std::size_t worldPath = 180; worldPath <= 199; ++worldPath) {
            SCOPED_TRACE(std::string(theatre) + " " + std::to_string(worldPath));
            Scratch s;
            const std::size_t install = worldPath - 6;  // less "ncape\"
            Jf18 f(s, DirectoryOfLength(s, "", install));
            ASSERT_EQ(s.Win(f.dir + "ncape\\").size(), worldPath);
            const std::string theatreDir = std::string(theatre) + "\\";
            const std::size_t longest =
                install + std::max(theatreDir.size() + std::strlen("ncapelab.dat"),
                                   std::strlen("data\\ncapelab.dat"));
            const Bytes wrapper = s.Read(f.dir + "wrapper.dll");
            const Lines messages = f.Swap(theatre);
            // Where the record's path does not fit, the theatre has its
            // files but no record: one made elsewhere, switched all the same.
            if (longest <= 199) {
                EXPECT_EQ(messages, Lines{});
                f.ExpectRegistryFor(theatre);
                for (const char* name : kDataNames)
                    EXPECT_EQ(s.Read(f.dir + "data\\" + name), DataFile(theatre, name)) << name;
            } else {
                EXPECT_EQ(messages, Lines{"Quintrel error code -001 : no registry for JF18 "});
                f.ExpectRegistryFor("ncape");
                for (const char* name : kDataNames)
                    EXPECT_EQ(s.Read(f.dir + "data\\" + name), DataFile("ncape", name)) << name;
                EXPECT_EQ(s.Read(f.dir + "wrapper.dll"), wrapper);
            }
        }
    }
}

TEST(LongPaths, AWorldPathLongerThanItsBufferIsNoRegistry) {
    for (std::size_t length : {200, 201, 230, 260}) {
        Scratch s;
        Jf18 f(s, "F18\\");
        const std::string tooLong =
            s.Win("F18\\") + std::string(length - s.Win("F18\\").size() - 7, 'x') + "\\ncape\\";
        ASSERT_EQ(tooLong.size(), length);
        s.SetValue(installation::kF18Key, "WorldPath", tooLong);
        EXPECT_EQ(f.Swap("iraq"), Lines{"Quintrel error code -001 : no registry for JF18 "})
            << length;
        EXPECT_EQ(s.Value(installation::kF18Key, "WorldPath"), tooLong);
        EXPECT_EQ(s.Value(installation::kF18Key, "WorldName"), "ncape");
        for (const char* name : kDataNames)
            EXPECT_EQ(s.Read(f.dir + "data\\" + name), DataFile("ncape", name));
    }
}

}  // namespace
}  // namespace reliability
