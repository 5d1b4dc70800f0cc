/*
 * Checks registry reads and writes on system.reg files in scratch prefixes, and how a prefix is
 * chosen and accepted. A typical test fills the file through Scratch or by adding raw text in
 * Wine's format, opens the key by name, and compares what a read returns or the bytes a write
 * leaves behind. Expected text is spelled out byte for byte, because a rewrite has to keep Wine's
 * escapes and leave other lines alone. The code page is taken in with the prefix, so a test that
 * needs another one sets it before it reads or writes.
 */
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/posix/prefix.h"
#include "platform/registry.h"
#include "tests/support/fake_wineserver.h"
#include "tests/support/scratch.h"

using testsupport::Arch;
using testsupport::Scratch;

namespace {

const char* kKey = "Software\\Jane's Combat Simulations\\F18";

// Binary mode keeps the bytes as they stand, which the whole-file comparisons rely on. A file that
// cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// One stored value and the outcome of reading it into a 200-byte buffer; a value can be present
// and still be refused for its length.
struct ReadCase {
    const char* label;
    Arch arch;
    size_t length;  // value length; 0 = value missing
    bool keyExists;
    bool readable;
};

class RegistryRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RegistryRead, MatchesRegQueryValueEx) {
    const ReadCase& c = GetParam();
    Scratch s(c.arch);
    const std::string value(c.length, 'x');
    // A length of 0 stores a value named "Other" instead, so the key opens and it is the lookup of
    // WorldPath that fails.
    if (c.keyExists) s.SetValue(kKey, c.length ? "WorldPath" : "Other", c.length ? value : "y");

    platform::RegKey* key = platform::RegOpen(kKey, platform::RegAccess::Read);
    ASSERT_EQ(key != nullptr, c.keyExists);
    if (key == nullptr) return;
    char buffer[200];
    // Filling with 0x55 leaves no stray zero behind, so the string comparison passes only if the
    // read wrote the closing NUL itself.
    std::memset(buffer, 0x55, sizeof buffer);
    EXPECT_EQ(platform::RegReadString(key, "WorldPath", buffer, sizeof buffer), c.readable);
    if (c.readable) {
        EXPECT_EQ(std::string(buffer), value);
    }
    platform::RegClose(key);
}

// The buffer has to hold the NUL too: 199 characters need exactly 200 bytes and are read, while
// 200 characters need 201 and the read fails rather than cutting them short.
INSTANTIATE_TEST_SUITE_P(Cases, RegistryRead,
                         ::testing::Values(ReadCase{"win32", Arch::Win32, 20, true, true},
                                           ReadCase{"win64", Arch::Win64, 20, true, true},
                                           ReadCase{"chars199", Arch::Win32, 199, true, true},
                                           ReadCase{"chars200", Arch::Win32, 200, true, false},
                                           ReadCase{"chars1000", Arch::Win64, 1000, true, false},
                                           ReadCase{"missingKey", Arch::Win32, 20, false, false},
                                           ReadCase{"missingValue", Arch::Win64, 0, true, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Registry, Win64PrefixKeepsThirtyTwoBitProgramsInWow6432Node) {
    Scratch s(Arch::Win64);
    s.SetValue(kKey, "WorldPath", "C:\\32\\");
    std::string reg = ReadAll(s.SystemReg());
    // The same key outside the 32-bit view must not be seen.
    reg +=
        "\n[Software\\\\Jane's Combat Simulations\\\\F18] "
        "1700000000\n\"WorldPath\"=\"C:\\\\64\\\\\"\n";
    WriteAll(s.SystemReg(), reg);
    // Proves the setup: the value from SetValue lies under Wow6432Node, so the plain key added
    // above is a second, separate key.
    EXPECT_NE(reg.find("Wow6432Node"), std::string::npos);

    platform::RegKey* key = platform::RegOpen(kKey, platform::RegAccess::Read);
    ASSERT_NE(key, nullptr);
    char buffer[200];
    // The name is asked for in lower case although it was stored as "WorldPath": value names match
    // without regard to case.
    ASSERT_TRUE(platform::RegReadString(key, "worldpath", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "C:\\32\\");
    platform::RegClose(key);
}

TEST(Registry, ReadsWineEscapesAndOtherValueTypes) {
    Scratch s;
    std::string reg = ReadAll(s.SystemReg());
    reg +=
        "\n[Software\\\\Jane's Combat Simulations\\\\F18] 1700000000\n#time=1d0\n"
        "\"Quoted\"=\"say \\\"hi\\\" \\\\ C:\\\\x\"\n"
        "\"Latin\"=\"caf\\xe9\"\n"
        "\"Expand\"=str(2):\"%ROOT%\\\\a\"\n"
        "\"Number\"=dword:00434241\n"
        "\"Binary\"=hex:41,42,\\\n  43,00\n"
        "\"Unterminated\"=hex(1):43,00,3a,00,e4,00\n"
        "@=\"default\"\n";
    WriteAll(s.SystemReg(), reg);

    platform::RegKey* key = platform::RegOpen(kKey, platform::RegAccess::Read);
    ASSERT_NE(key, nullptr);
    char b[200];
    ASSERT_TRUE(platform::RegReadString(key, "Quoted", b, sizeof b));
    EXPECT_STREQ(b, "say \"hi\" \\ C:\\x");
    ASSERT_TRUE(platform::RegReadString(key, "Latin", b, sizeof b));
    EXPECT_STREQ(b, "caf\xe9");
    ASSERT_TRUE(platform::RegReadString(key, "Expand", b, sizeof b));
    EXPECT_STREQ(b, "%ROOT%\\a");
    // The dword 0x00434241 is kept low byte first as 41 42 43 00, which reads as the string ABC
    // with its NUL.
    ASSERT_TRUE(platform::RegReadString(key, "Number", b, sizeof b));
    EXPECT_STREQ(b, "ABC");
    ASSERT_TRUE(platform::RegReadString(key, "Binary", b, sizeof b));
    EXPECT_STREQ(b, "ABC");
    // A string without its NUL, which Wine writes as hex(1): its UTF-16 text.
    ASSERT_TRUE(platform::RegReadString(key, "Unterminated", b, sizeof b));
    // 43 00, 3a 00 and e4 00 are the UTF-16 units for C, a colon and U+00E4. The last becomes the
    // single byte E4 in the default code page, and the read adds the missing NUL.
    EXPECT_STREQ(b, "C:\xe4");
    platform::RegClose(key);
}

TEST(Registry, WriteChangesOnlyTheValueLineAndReplacesTheFileWhole) {
    Scratch s(Arch::Win64);
    s.SetValue(kKey, "WorldPath", "C:\\Games\\F18\\ncape\\");
    s.SetValue(kKey, "WorldName", "ncape");
    s.SetValue("System\\Other", "Keep", "me");
    const std::string before = ReadAll(s.SystemReg());
    ::chmod(s.SystemReg().c_str(), 0640);

    platform::RegKey* key = platform::RegOpen(kKey, platform::RegAccess::ReadWrite);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(platform::RegWriteString(key, "WorldPath", "C:\\Games\\F18\\iraq\\"));
    // The literal is split after the hex escape because C++ would take the following letter a as a
    // third digit.
    ASSERT_TRUE(platform::RegWriteString(key, "terrain",
                                         "C:\\Games\\\"odd\"\xe9"
                                         "a"));
    platform::RegClose(key);

    const std::string after = ReadAll(s.SystemReg());
    // The expected file is the old text with two edits, so a change anywhere else, even in a key's
    // time stamp, fails the comparison.
    std::string expected = before;
    const std::string oldLine = "\"WorldPath\"=\"C:\\\\Games\\\\F18\\\\ncape\\\\\"\n";
    const size_t at = expected.find(oldLine);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, oldLine.size(), "\"WorldPath\"=\"C:\\\\Games\\\\F18\\\\iraq\\\\\"\n");
    // A new value joins the end of its key's section.
    const size_t end = expected.find("\n\n[System\\\\Other]");
    ASSERT_NE(end, std::string::npos);
    // The position found is the newline of the section's last value; inserting one past it puts
    // the new line before the blank line. The byte E9 takes four hex digits because the letter a,
    // itself a hex digit, follows it.
    expected.insert(end + 1, "\"terrain\"=\"C:\\\\Games\\\\\\\"odd\\\"\\x00e9a\"\n");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(s.Value(kKey, "WorldPath"), "C:\\Games\\F18\\iraq\\");

    struct stat st;
    ASSERT_EQ(::stat(s.SystemReg().c_str(), &st), 0);
    // A file put in place under the old name brings its own mode, so 0640 shows that the write
    // carried the old mode over.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    for (const auto& entry : std::filesystem::directory_iterator(s.PrefixDir()))
        EXPECT_EQ(entry.path().filename().string().find("system.reg."), std::string::npos)
            << "temporary file left: " << entry.path();
}

TEST(Registry, WriteNeedsReadWriteAccessAndAnExistingKey) {
    Scratch s;
    s.SetValue(kKey, "WorldPath", "C:\\a\\");
    platform::RegKey* key = platform::RegOpen(kKey, platform::RegAccess::Read);
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(platform::RegWriteString(key, "WorldPath", "C:\\b\\"));
    platform::RegClose(key);
    EXPECT_EQ(s.Value(kKey, "WorldPath"), "C:\\a\\");
    EXPECT_EQ(platform::RegOpen("Software\\Nobody", platform::RegAccess::ReadWrite), nullptr);
}

TEST(Registry, RefusesToWriteWhileAWineserverRunsForThePrefix) {
    Scratch s;
    s.SetValue(kKey, "WorldPath", "C:\\a\\");
    testsupport::FakeWineserver server(s);

    std::string why;
    EXPECT_FALSE(platform::RegWritable(&why));
    EXPECT_NE(why.find("wineserver"), std::string::npos);
    platform::RegKey* key = platform::RegOpen(kKey, platform::RegAccess::ReadWrite);
    // The open succeeds even while the server runs; the write is what gets refused. The same
    // handle writes after Stop, so the lock is tested at write time, not remembered from the open.
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(platform::RegWriteString(key, "WorldPath", "C:\\b\\"));
    EXPECT_EQ(s.Value(kKey, "WorldPath"), "C:\\a\\");

    server.Stop();
    // The lock file stays after the server ends; only the lock counts.
    EXPECT_TRUE(platform::RegWritable(&why));
    EXPECT_TRUE(platform::RegWriteString(key, "WorldPath", "C:\\b\\"));
    platform::RegClose(key);
    EXPECT_EQ(s.Value(kKey, "WorldPath"), "C:\\b\\");
}

TEST(Prefix, RejectsFoldersThatAreNotWinePrefixes) {
    Scratch s;
    std::string error;
    EXPECT_FALSE(platform::posix::UsePrefix(s.PrefixDir() + "/missing", &error));
    EXPECT_NE(error.find("does not exist"), std::string::npos);

    const std::string noReg = s.PrefixDir() + "/drive_c";
    EXPECT_FALSE(platform::posix::UsePrefix(noReg, &error));
    EXPECT_NE(error.find("system.reg"), std::string::npos);

    // REGEDIT4 heads a text export from regedit, so a file with the right name is still refused
    // for its contents.
    WriteAll(s.SystemReg(), "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n");
    EXPECT_FALSE(platform::posix::UsePrefix(s.PrefixDir(), &error));
    EXPECT_NE(error.find("not a Wine registry file"), std::string::npos);
}

TEST(Prefix, ChoosesTheCommandLineThenWineprefixThenHome) {
    ::setenv("WINEPREFIX", "/from/env", 1);
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(platform::posix::ChoosePrefix("/from/flag"), "/from/flag");
    EXPECT_EQ(platform::posix::ChoosePrefix(nullptr), "/from/env");
    ::unsetenv("WINEPREFIX");
    EXPECT_EQ(platform::posix::ChoosePrefix(nullptr), "/home/player/.wine");
}

}  // namespace

namespace {

TEST(Registry, ValuesWithControlAndHighCharactersReadBackAsWritten) {
    Scratch s;
    s.SetValue(kKey, "WorldPath", "x");
    // The pieces are kept apart since a C++ hex escape would swallow hex digits after it. What
    // follows a character decides its escape: 0x11 is octal 21 and stands before 7, so it needs
    // the full 021, while 0x01 stands before b and stays a single 1.
    const std::string value = std::string("C:\\a\x11") + "7\x01" + "b\xe9" + "c\xff" + "z\t\n";
    platform::RegKey* key = platform::RegOpen(kKey, platform::RegAccess::ReadWrite);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(platform::RegWriteString(key, "WorldPath", value.c_str()));
    char buffer[200];
    ASSERT_TRUE(platform::RegReadString(key, "WorldPath", buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), value);
    platform::RegClose(key);
    // As Wine saves it: three octal digits only before an octal digit, four
    // hex digits only before a hex digit.
    EXPECT_NE(ReadAll(s.SystemReg()).find("\\0217\\1b\\x00e9c\\xffz\\t\\n"), std::string::npos);
}

}  // namespace

namespace {

// The prefix's ANSI code page as Wine records it, taken in by UsePrefix.
void SetCodePage(Scratch& s, const char* acp) {
    WriteAll(s.SystemReg(), ReadAll(s.SystemReg()) +
                                "\n[System\\\\CurrentControlSet\\\\Control\\\\Nls\\\\CodePage] "
                                "1700000000\n#time=1d0\n\"ACP\"=\"" +
                                acp + "\"\n\"OEMCP\"=\"437\"\n");
    std::string error;
    // On failure this assertion leaves only the helper, and the calling test goes on.
    ASSERT_TRUE(platform::posix::UsePrefix(s.PrefixDir(), &error)) << error;
}

struct TextCase {
    const char* label;
    const char* acp;      // nullptr: no CodePage key at all
    const char* escaped;  // the value as Wine keeps it in system.reg
    const char* ansi;     // what the read gives; nullptr: refused
};

class RegistryText : public ::testing::TestWithParam<TextCase> {};

// Each value is read in the code page, and written back it leaves the very
// bytes Wine wrote; what the code page cannot hold is refused, never a '?'.
TEST_P(RegistryText, ReadsInTheCodePageAndWritesBackWhatWineWrote) {
    const TextCase& c = GetParam();
    Scratch s;
    s.SetValue(kKey, "WorldName", "ncape");
    if (c.acp != nullptr) SetCodePage(s, c.acp);
    std::string reg = ReadAll(s.SystemReg());
    // Inserting before the WorldName line puts the value into the same key's section, with the
    // escaped text exactly as the case gives it.
    reg.insert(reg.find("\"WorldName\""), std::string("\"WorldPath\"=\"") + c.escaped + "\"\n");
    WriteAll(s.SystemReg(), reg);

    platform::RegKey* key = platform::RegOpen(kKey, platform::RegAccess::ReadWrite);
    ASSERT_NE(key, nullptr);
    char buffer[200];
    platform::RegReadFailure failure;
    const bool read = platform::RegReadString(key, "WorldPath", buffer, sizeof buffer, &failure);
    if (c.ansi == nullptr) {
        EXPECT_FALSE(read);
        // The reason matters, because a missing value or one too long for the buffer makes the
        // read return false as well.
        EXPECT_EQ(failure, platform::RegReadFailure::NotAnsi);
    } else {
        ASSERT_TRUE(read);
        EXPECT_EQ(failure, platform::RegReadFailure::None);
        EXPECT_EQ(std::string(buffer), c.ansi);
        // Rewritten from the ANSI text (not the file), the line comes out the same.
        ASSERT_TRUE(platform::RegWriteString(key, "WorldPath", "C:\\other\\"));
        ASSERT_TRUE(platform::RegWriteString(key, "WorldPath", buffer));
        EXPECT_EQ(ReadAll(s.SystemReg()), reg);
    }
    platform::RegClose(key);
}

// U+0418 is the byte C8 in code page 1251 but has no place in 1252, so the same text is read in
// one case and refused in the other. In 932 a second byte may look like ASCII: U+30B2 is 83
// followed by 51, the letter Q. The surrogates d83d de00 make U+1F600, which UTF-8 holds as F0 9F
// 98 80; d83d alone is no character and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryText,
    ::testing::Values(TextCase{"latin1Default", nullptr,
                               "C:\\\\Spiele\\\\J\\xe4ger F18\\\\ncape\\\\",
                               "C:\\Spiele\\J\xe4ger F18\\ncape\\"},
                      TextCase{"latin1BeforeHexDigit", "1252", "C:\\\\Caf\\x00e9a\\\\",
                               "C:\\Caf\xe9"
                               "a\\"},
                      TextCase{"euroSign1252", "1252", "C:\\\\\\x20ac\\\\", "C:\\\x80\\"},
                      TextCase{"cyrillic1251", "1251",
                               "C:\\\\\\x418\\x433\\x440\\x44b\\\\JF18\\\\ncape\\\\",
                               "C:\\\xc8\xe3\xf0\xfb\\JF18\\ncape\\"},
                      TextCase{"cyrillic1252", "1252",
                               "C:\\\\\\x418\\x433\\x440\\x44b\\\\JF18\\\\ncape\\\\", nullptr},
                      TextCase{"cyrillicNoCodePage", nullptr, "C:\\\\\\x418\\\\JF18\\\\", nullptr},
                      TextCase{"japanese932", "932", "C:\\\\\\x30b2\\x30fc\\x30e0\\\\",
                               "C:\\\x83Q\x81[\x83\x80\\"},
                      TextCase{"surrogatePairUtf8", "65001", "C:\\\\\\xd83d\\xde00\\\\",
                               "C:\\\xf0\x9f\x98\x80\\"},
                      TextCase{"loneSurrogate", "65001", "C:\\\\\\xd83d\\\\", nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Registry, WritesCodePageTextAsWineDoes) {
    Scratch s;
    SetCodePage(s, "1251");
    s.SetValue(kKey, "WorldPath", "x");
    platform::RegKey* key = platform::RegOpen(kKey, platform::RegAccess::ReadWrite);
    ASSERT_NE(key, nullptr);
    // C8 E3 F0 FB are U+0418, U+0433, U+0440 and U+044B in code page 1251. Each is followed by a
    // backslash in the file, so three hex digits are enough.
    ASSERT_TRUE(platform::RegWriteString(key, "WorldPath", "C:\\\xc8\xe3\xf0\xfb\\JF18\\iraq\\"));
    platform::RegClose(key);
    EXPECT_NE(ReadAll(s.SystemReg())
                  .find("\"WorldPath\"=\"C:\\\\\\x418\\x433\\x440\\x44b\\\\JF18\\\\iraq\\\\\"\n"),
              std::string::npos);
}

TEST(Registry, CodePageThatCannotBeConvertedRefusesThePrefix) {
    Scratch s;
    WriteAll(s.SystemReg(), ReadAll(s.SystemReg()) +
                                "\n[System\\\\CurrentControlSet\\\\Control\\\\Nls\\\\CodePage] "
                                "1700000000\n\"ACP\"=\"99999\"\n");
    std::string error;
    // An unusable code page is reported when the prefix is chosen, before a value is read or
    // written with it, and the message names the number.
    EXPECT_FALSE(platform::posix::UsePrefix(s.PrefixDir(), &error));
    EXPECT_NE(error.find("99999"), std::string::npos) << error;
}

}  // namespace
