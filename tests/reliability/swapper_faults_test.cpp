// The swapper over a JF18 installation that is not as it should be: a
// theatre without one of its data files, a wrapper.dll that is missing, too
// short or holds the key too near its end, a disk that fills while the data
// files are copied, and paths of 180 to 260 characters. Whatever happens,
// nothing of the player's is lost or grown.
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/game_keys.h"
#include "platform/files.h"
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
        testsupport::WriteConvertedTheatre(s, dir);
        for (const char* name : kDataNames)
            s.Write(dir + "data\\" + name, DataFile("ncape", name, dataSize));
        s.Write(dir + "wrapper.dll",
                Join(Join(Filler(500, 1), KeyEntry()), Join(NcapeTable(), Filler(200, 2))));
        s.SetValue(platform::kF18Key, "WorldPath", s.Win(dir + "ncape\\"));
        s.SetValue(platform::kF18Key, "terrain", s.Win(dir + "ncape\\"));
        s.SetValue(platform::kF18Key, "WorldName", "ncape");
        s.SetValue(platform::kF18Key, "mission", s.Win(dir + "Mission\\"));
    }
    Lines Swap(const char* theatre) {
        testsupport::RecordingDialog dialog;
        swapper::SwapTheatre(dialog, theatre);
        return dialog.Messages();
    }
    void ExpectRegistryFor(const std::string& theatre) {
        EXPECT_EQ(s.Value(platform::kF18Key, "WorldPath"), s.Win(dir + theatre + "\\"));
        EXPECT_EQ(s.Value(platform::kF18Key, "terrain"), s.Win(dir + theatre + "\\"));
        EXPECT_EQ(s.Value(platform::kF18Key, "WorldName"), theatre);
        EXPECT_EQ(s.Value(platform::kF18Key, "mission"),
                  s.Win(dir + (theatre == "iraq" ? "iraqMission\\" : "Mission\\")));
    }
    Scratch& s;
    std::string dir;
};

// A theatre without one of the three: JF18 keeps its own, the others switch.
class MissingDataFile : public ::testing::TestWithParam<int> {};

TEST_P(MissingDataFile, KeepsJF18sOwnCopyOfIt) {
    Scratch s;
    Jf18 f(s, "F18\\");
    const std::string missing = kDataNames[GetParam()];
    std::filesystem::remove(s.Local(f.dir + "iraq\\" + missing));
    EXPECT_EQ(f.Swap("iraq"), Lines{});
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

// A disk that fills while a data file is copied: JF18 keeps the file it had,
// and each copy that failed is named with the system's reason.
TEST(FullDisk, ADataFileThatCannotBeCopiedIsNotLost) {
    Scratch s;
    Jf18 f(s, "F18\\", 20000);
    Lines messages;
    {
        testsupport::WriteLimit full(
            10000);  // system.reg and wrapper.dll fit, the data files do not
        messages = f.Swap("iraq");
    }
    f.ExpectRegistryFor("iraq");
    for (const char* name : kDataNames)
        EXPECT_EQ(s.Read(f.dir + "data\\" + name), DataFile("ncape", name, 20000)) << name;
    EXPECT_EQ(s.Read(f.dir + "wrapper.dll"),
              Join(Join(Filler(500, 1), KeyEntry()), Join(IraqTable(), Filler(200, 2))));
    Lines expected;
    for (const char* name : kDataNames)
        expected.push_back("Trouble copying " + s.Win(f.dir + "iraq\\" + name) + " to " +
                           s.Win(f.dir + "data\\" + name) + ": File too large");
    EXPECT_EQ(messages, expected);
}

// JF18 on a real small file system (a tmpfs, so root only) with only `free`
// bytes left: a data file is switched whole or not at all, each one that is
// not is named with the system's reason, and once there is room a second run
// completes the switch.
class SmallDisk : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SmallDisk, EachDataFileIsSwitchedWholeOrNamed) {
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
    struct statvfs fs;
    ASSERT_EQ(::statvfs(mountPoint.c_str(), &fs), 0);
    const std::size_t available = fs.f_bavail * fs.f_frsize;
    ASSERT_GT(available, GetParam());
    s.Write(f.dir + "filler", Bytes(available - GetParam(), 0));

    const Lines messages = f.Swap("iraq");
    f.ExpectRegistryFor("iraq");
    Lines expected;
    for (const char* name : kDataNames) {
        const Bytes now = s.Read(f.dir + "data\\" + name);
        if (now == DataFile("iraq", name, 20000)) continue;
        EXPECT_EQ(now, DataFile("ncape", name, 20000)) << name << " is neither theatre's";
        expected.push_back("Trouble copying " + s.Win(f.dir + "iraq\\" + name) + " to " +
                           s.Win(f.dir + "data\\" + name) + ": No space left on device");
    }
    EXPECT_EQ(messages, expected);
    if (GetParam() == 0) EXPECT_EQ(expected.size(), 3u) << "no room for any copy";
    EXPECT_EQ(s.Read(f.dir + "wrapper.dll"),
              Join(Join(Filler(500, 1), KeyEntry()), Join(IraqTable(), Filler(200, 2))));
    for (const auto& entry : std::filesystem::directory_iterator(s.Local(f.dir + "data")))
        EXPECT_FALSE(platform::IsTemporaryName(entry.path().filename().c_str()));

    std::filesystem::remove(s.Local(f.dir + "filler"));
    EXPECT_EQ(f.Swap("iraq"), Lines{});
    for (const char* name : kDataNames)
        EXPECT_EQ(s.Read(f.dir + "data\\" + name), DataFile("iraq", name, 20000)) << name;
}

INSTANTIATE_TEST_SUITE_P(FreeBytes, SmallDisk,
                         ::testing::Values(std::size_t{0}, std::size_t{4096}, std::size_t{20480},
                                           std::size_t{45056}),
                         [](const auto& info) { return std::to_string(info.param); });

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
        s.SetValue(platform::kF18Key, "WorldPath", tooLong);
        EXPECT_EQ(f.Swap("iraq"), Lines{"Quintrel error code -001 : no registry for JF18 "})
            << length;
        EXPECT_EQ(s.Value(platform::kF18Key, "WorldPath"), tooLong);
        EXPECT_EQ(s.Value(platform::kF18Key, "WorldName"), "ncape");
        for (const char* name : kDataNames)
            EXPECT_EQ(s.Read(f.dir + "data\\" + name), DataFile("ncape", name));
    }
}

}  // namespace
}  // namespace reliability
