// The file seam's copies, natively and (in the Windows suite) against the
// real API: by path, and of a source read before.
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_contents.h"
#include "platform/files.h"
#include "tests/support/scratch.h"

using testsupport::Bytes;
using testsupport::Scratch;

namespace {

// A copy by path, or of a source read before: the same refusals and the
// same files.
enum class CopyKind { ByPath, ReadBefore };

bool Copy(CopyKind kind, const std::string& source, const std::string& destination,
          bool failIfExists) {
    if (kind == CopyKind::ByPath)
        return platform::CopyFileUnflushed(source.c_str(), destination.c_str(), failIfExists);
    platform::FileContents read;
    return platform::ReadFileContents(source.c_str(), &read) &&
           platform::CopyContentsUnflushed(read, destination.c_str(), failIfExists);
}

class FileCopy : public ::testing::TestWithParam<CopyKind> {
protected:
    bool CopyFileUnflushed(const std::string& from, const std::string& to, bool failIfExists) {
        return Copy(GetParam(), from, to, failIfExists);
    }
};

INSTANTIATE_TEST_SUITE_P(Files, FileCopy, ::testing::Values(CopyKind::ByPath, CopyKind::ReadBefore),
                         [](const auto& info) {
                             return info.param == CopyKind::ByPath ? "ByPath" : "ReadBefore";
                         });

TEST_P(FileCopy, HonoursFailIfExistsAndReadOnlyDestinations) {
    Scratch s;
    s.Write("src.dat", "new");
    s.Write("old.dat", "old");
    EXPECT_FALSE(CopyFileUnflushed(s.Win("src.dat"), s.Win("old.dat"), true));
    EXPECT_EQ(s.Read("old.dat"), Bytes("old"));
    EXPECT_TRUE(CopyFileUnflushed(s.Win("SRC.DAT"), s.Win("old.dat"), false));
    EXPECT_EQ(s.Read("old.dat"), Bytes("new"));
    EXPECT_TRUE(CopyFileUnflushed(s.Win("src.dat"), s.Win("fresh.dat"), true));
    EXPECT_EQ(s.Read("fresh.dat"), Bytes("new"));

    s.Write("locked.dat", "keep");
    s.SetReadOnly("locked.dat", true);
    EXPECT_FALSE(CopyFileUnflushed(s.Win("src.dat"), s.Win("locked.dat"), false));
    EXPECT_EQ(s.Read("locked.dat"), Bytes("keep"));

    s.MakeDirs("dir");
    EXPECT_FALSE(CopyFileUnflushed(s.Win("dir"), s.Win("d2"), false));
    EXPECT_FALSE(CopyFileUnflushed(s.Win("missing"), s.Win("m2"), false));
    EXPECT_FALSE(s.Exists("d2"));
    EXPECT_FALSE(s.Exists("m2"));
}

// A destination that already holds the source's bytes is kept as it is (the
// same file, not a new one renamed over it); any difference is copied.
TEST_P(FileCopy, OverTheSameBytesKeepsTheFile) {
    Scratch s;
    auto inode = [&](const char* name) -> uint64_t {
#if defined(_WIN32)
        const HANDLE h = CreateFileA(s.Local(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        BY_HANDLE_FILE_INFORMATION info = {};
        GetFileInformationByHandle(h, &info);
        CloseHandle(h);
        return (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
#else
        struct stat st = {};
        ::stat(s.Local(name).c_str(), &st);
        return st.st_ino;
#endif
    };
    s.Write("src.dat", "same bytes");
    s.Write("same.dat", "same bytes");
    s.Write("other.dat", "SAME BYTES");
    s.Write("short.dat", "same");
    const auto kept = inode("same.dat");
    for (const char* to : {"same.dat", "other.dat", "short.dat"})
        EXPECT_TRUE(CopyFileUnflushed(s.Win("src.dat"), s.Win(to), false)) << to;
    EXPECT_EQ(inode("same.dat"), kept);
    for (const char* to : {"same.dat", "other.dat", "short.dat"})
        EXPECT_EQ(s.Read(to), Bytes("same bytes")) << to;
    // A read-only source makes a read-only copy, whatever the bytes.
    s.SetReadOnly("src.dat", true);
    EXPECT_TRUE(CopyFileUnflushed(s.Win("src.dat"), s.Win("same.dat"), false));
    // (Windows adds the archive attribute.)
    EXPECT_EQ(platform::GetAttributes(s.Win("same.dat").c_str()) & ~0x20u, platform::kAttrReadOnly);
#if defined(_WIN32)
    // As CopyFile does, the copy has the source's time of last writing.
    auto written = [&](const char* name) {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesExA(s.Local(name).c_str(), GetFileExInfoStandard, &data);
        return (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
               data.ftLastWriteTime.dwLowDateTime;
    };
    EXPECT_EQ(written("same.dat"), written("src.dat"));
#endif
}

// A step keeps what it read ahead within its bounds: a file over the
// largest size is left to be copied by path, and so is whatever would take
// the bytes held past the whole bound.
TEST(ContentsRead, KeepsNoMoreThanItsBounds) {
    Scratch s;
    const std::size_t each = platform::kMostContentsBytes;
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "plugin" + std::to_string(i) + ".dat";
        s.Write(name, std::vector<uint8_t>(each, static_cast<uint8_t>(i + 1)));
        paths.push_back(s.Win(name));
    }
    s.Write("large.dat", std::vector<uint8_t>(each + 1, 7));
    paths.push_back(s.Win("large.dat"));
    platform::ContentsRead read;
    read.Read(paths);
    std::size_t held = 0;
    for (int i = 0; i < 6; ++i)
        if (const platform::FileContents* c = read.Find(paths[i])) {
            EXPECT_EQ(c->bytes, std::vector<uint8_t>(each, static_cast<uint8_t>(i + 1))) << i;
            held += c->bytes.size();
        }
    EXPECT_EQ(held, platform::kMostReadBytes);
    EXPECT_EQ(read.Find(s.Win("large.dat")), nullptr);
}

}  // namespace
