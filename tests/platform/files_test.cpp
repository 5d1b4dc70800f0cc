#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/scratch.h"

using testsupport::Bytes;
using testsupport::Scratch;

namespace {

std::vector<std::string> List(const std::string& pattern) {
    std::vector<std::string> names;
    std::string name;
    platform::FindHandle* h = platform::FindFirst(pattern.c_str(), &name);
    if (h == nullptr) return names;
    do names.push_back(name);
    while (platform::FindNext(h, &name));
    platform::FindEnd(h);
    return names;
}

TEST(Files, MakeDirectoryMakesOneLevel) {
    Scratch s;
    EXPECT_TRUE(platform::MakeDirectory(s.Win("a").c_str()));
    EXPECT_FALSE(platform::MakeDirectory(s.Win("A\\").c_str()));   // exists, any case
    EXPECT_FALSE(platform::MakeDirectory(s.Win("x\\y").c_str()));  // no parent
    EXPECT_TRUE(platform::MakeDirectory(s.Win("a\\b\\").c_str()));
    EXPECT_EQ(platform::GetAttributes(s.Win("A\\B").c_str()), platform::kAttrDirectory);
}

TEST(Files, ReadOnlyFilesRefuseWritesAndDeletionUntilCleared) {
    Scratch s;
    s.Write("f.dll", "abc");
    s.SetReadOnly("f.dll", true);
    EXPECT_EQ(platform::GetAttributes(s.Win("f.dll").c_str()), platform::kAttrReadOnly);
    for (const char* mode : {"wb", "r+b", "ab", "rb+"})
        EXPECT_EQ(platform::OpenStream(s.Win("f.dll").c_str(), mode), nullptr) << mode;
    EXPECT_FALSE(platform::RemoveFile(s.Win("f.dll").c_str()));
    FILE* f = platform::OpenStream(s.Win("f.dll").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int64_t size = 0;
    EXPECT_TRUE(platform::StreamSize(f, &size));
    EXPECT_EQ(size, 3);
    std::fclose(f);

    EXPECT_TRUE(platform::SetAttributes(s.Win("f.dll").c_str(), platform::kAttrNormal));
    EXPECT_EQ(platform::GetAttributes(s.Win("f.dll").c_str()), platform::kAttrNormal);
    EXPECT_TRUE(platform::RemoveFile(s.Win("f.dll").c_str()));
    EXPECT_EQ(platform::GetAttributes(s.Win("f.dll").c_str()), platform::kInvalidAttributes);
    EXPECT_FALSE(platform::SetAttributes(s.Win("f.dll").c_str(), platform::kAttrNormal));
    EXPECT_FALSE(platform::RemoveFile(s.Win("f.dll").c_str()));
}

TEST(Files, DirectoriesAreNotFiles) {
    Scratch s;
    s.MakeDirs("plugin\\sub");
    EXPECT_EQ(platform::OpenStream(s.Win("plugin").c_str(), "rb"), nullptr);
    EXPECT_FALSE(platform::RemoveFile(s.Win("plugin\\sub").c_str()));
}

TEST(Files, FindListsDotEntriesFirstAndMatchesWindowsWildcards) {
    Scratch s;
    s.MakeDirs("plugin\\Sub");
    s.Write("plugin\\b.dat", "");
    s.Write("plugin\\A.DAT", "");
    s.Write("plugin\\README", "");
    EXPECT_EQ(List(s.Win("PLUGIN\\*.*")),
              (std::vector<std::string>{".", "..", "A.DAT", "b.dat", "README", "Sub"}));
    EXPECT_EQ(List(s.Win("plugin\\*.dat")), (std::vector<std::string>{"A.DAT", "b.dat"}));
    EXPECT_EQ(List(s.Win("plugin\\?.DAT")), (std::vector<std::string>{"A.DAT", "b.dat"}));
    EXPECT_TRUE(List(s.Win("plugin\\*.bmp")).empty());
    EXPECT_TRUE(List(s.Win("nothing\\*.*")).empty());
}

}  // namespace

namespace {

// Host names are UTF-8; the list gives them in the code page (1252 here),
// and leaves out a name the code page cannot hold rather than give a '?'.
TEST(Files, FindGivesAnsiNamesAndLeavesOutTheOthers) {
    Scratch s;
    s.Write("a.dat", "x");
    s.Write("caf\xc3\xa9.dat", "x");
    s.Write("\xd0\x98\xd0\xb3\xd1\x80\xd1\x8b.dat", "x");
    std::vector<std::string> names;
    std::string name;
    platform::FindHandle* find = platform::FindFirst(s.Win("*.DAT").c_str(), &name);
    ASSERT_NE(find, nullptr);
    do names.push_back(name);
    while (platform::FindNext(find, &name));
    platform::FindEnd(find);
    EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "caf\xe9.dat"}));
    // What the list gives opens the file it names.
    FILE* f = platform::OpenStream(s.Win("caf\xe9.dat").c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) std::fclose(f);
}

// ExistIn answers for many names what Exists answers for each: names as
// given and in another case, folders, what is missing, names that are no
// single component, links (on the Linux build), a folder named in another
// case or missing.
TEST(Files, ExistInAnswersAsExistsDoesForEachName) {
    Scratch s;
    s.MakeDirs("dir\\sub");
    s.Write("dir\\file.dat", "x");
    s.Write("dir\\twin.dat", "x");
    s.Write("dir\\sub\\inner.dat", "x");
    std::vector<std::string> names = {"file.dat",       "FILE.DAT", "missing.dat", "sub",     "SUB",
                                      "sub\\inner.dat", "..",       "twin.dat",    "TWIN.DAT"};
#if !defined(_WIN32)
    // A link that leads nowhere is there as a name but not to Exists; one
    // that differs only in case from a file is found first or not, as the
    // folder lists them.
    ASSERT_EQ(::symlink((s.Local("dir") + "/nowhere").c_str(), s.Local("dir/dangling").c_str()), 0);
    ASSERT_EQ(::symlink(s.Local("dir/file.dat").c_str(), s.Local("dir/tofile").c_str()), 0);
    ASSERT_EQ(::symlink((s.Local("dir") + "/nowhere").c_str(), s.Local("dir/Twin.dat").c_str()), 0);
    for (const char* name : {"dangling", "DANGLING", "tofile", "ToFile", "Twin.dat", "tWIN.dat"})
        names.push_back(name);
#endif
    for (const char* folder : {"dir\\", "DIR\\", "gone\\"}) {
        SCOPED_TRACE(folder);
        const std::vector<bool> there = platform::ExistIn(s.Win(folder).c_str(), names);
        ASSERT_EQ(there.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(there[i], platform::Exists(s.Win(folder + names[i]).c_str()));
        }
    }
    EXPECT_EQ(platform::ExistIn(s.Win("dir\\").c_str(), {"file.dat", "missing.dat"}),
              (std::vector<bool>{true, false}));
}

}  // namespace
