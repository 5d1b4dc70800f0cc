// The Win32 registry and file seams against the real API (under Wine).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/ordered_work.h"
#include "platform/positioned_file.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "tests/support/scratch.h"

namespace {

// Checks the platform layer's registry, file, locking and worker-limit calls against the behaviour
// Windows gives them. The registry and file tests each build their own testsupport::Scratch,
// prepare keys or files through it or through raw Win32 calls, then call the platform functions
// and compare the results with what is read back. The registry tests share the one key below under
// HKEY_LOCAL_MACHINE and use raw handles where they need control over the stored bytes or type.
// The threaded tests join their threads before they look at the results.
constexpr const char* kKey = "Software\\Zorvane Tests\\Seams";

// Stores `text` raw, with or without its NUL, as a program other than ours may.
void SetRaw(const std::string& text, bool withNul) {
    // A failing ASSERT returns from this helper only, which has to return void for it; the calling
    // test carries on.
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The count passed for 199 characters is 200 bytes with the NUL and 199 without. c_str() keeps
    // a NUL behind the text, so the larger count still stays inside the string.
    RegSetValueExA(key, "Raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + (withNul ? 1 : 0)));
    RegCloseKey(key);
}

// One row of the length test: how many characters are stored, whether the NUL is counted in, and
// whether a 200-byte buffer is expected to take them.
struct ReadCase {
    std::size_t length;
    bool storedWithNul;
    bool reads;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// a failure would print the struct as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.length << (c.storedWithNul ? " with NUL" : " without NUL");
}

// Holds no state of its own: each row of the table below reaches the test body through GetParam().
class RegistryReadTest : public ::testing::TestWithParam<ReadCase> {};

// A 200-byte buffer takes 199 characters and the NUL, however the value was
// stored, and nothing is written past it.
TEST_P(RegistryReadTest, FitsOnlyWithRoomForTheNul) {
    const ReadCase c = GetParam();
    testsupport::Scratch scratch;
    scratch.SetValue(kKey, "Other", "x");  // the key is removed again with the Scratch
    const std::string text(c.length, 'p');
    SetRaw(text, c.storedWithNul);

    // 60 bytes longer than the 200 the read is told about, so that an overrun lands in memory the
    // test owns and can inspect.
    char area[260];
    // The fill differs from both 'p' and NUL, so a stray character and a stray terminator each
    // show up.
    std::memset(area, 0x5A, sizeof area);
    platform::RegKey* key = platform::RegOpen(kKey, platform::RegAccess::Read);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(platform::RegReadString(key, "Raw", area, 200), c.reads);
    platform::RegClose(key);
    // After a refusal the buffer's contents are left unchecked; only the guard bytes from 200 to
    // 259 matter then.
    if (c.reads) {
        EXPECT_EQ(std::string(area), text);
    }
    EXPECT_TRUE(std::all_of(area + 200, area + sizeof area, [](char b) { return b == 0x5A; }));
}

// The limit lies between 199 and 200: 199 characters and a NUL fill the 200 bytes exactly, 200
// characters would need 201. The 300 row is longer than the whole area, guard bytes included.
INSTANTIATE_TEST_SUITE_P(Lengths, RegistryReadTest,
                         ::testing::Values(ReadCase{0, true, true}, ReadCase{199, true, true},
                                           ReadCase{200, true, false}, ReadCase{199, false, true},
                                           ReadCase{200, false, false}, ReadCase{300, true, false}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             // Test names must be unique and may not contain spaces. 199 and 200
                             // each occur twice, so the suffix keeps them apart, as in
                             // "199WithoutNul".
                             return std::to_string(info.param.length) +
                                    (info.param.storedWithNul ? "WithNul" : "WithoutNul");
                         });

TEST(Registry, MissingKeyAndMissingValue) {
    testsupport::Scratch scratch;
    // Clears a key that may be left from an earlier run, which would let the open succeed.
    scratch.DeleteKey("Software\\Zorvane Tests\\Nowhere");
    EXPECT_EQ(platform::RegOpen("Software\\Zorvane Tests\\Nowhere", platform::RegAccess::Read),
              nullptr);

    scratch.SetValue(kKey, "Present", "here");
    platform::RegKey* key = platform::RegOpen(kKey, platform::RegAccess::Read);
    ASSERT_NE(key, nullptr);
    char buffer[200] = "unchanged";
    EXPECT_FALSE(platform::RegReadString(key, "Absent", buffer, sizeof buffer));
    // Value names in the registry ignore case, so "present" finds what was stored as "Present".
    EXPECT_TRUE(platform::RegReadString(key, "present", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "here");
    platform::RegClose(key);
}

TEST(Registry, WriteNeedsReadWriteAndReadsBack) {
    testsupport::Scratch scratch;
    scratch.SetValue(kKey, "WorldPath", "C:\\Games\\F18\\ncape\\");

    platform::RegKey* reader = platform::RegOpen(kKey, platform::RegAccess::Read);
    ASSERT_NE(reader, nullptr);
    // The value exists and the key is open, so only the Read access can make this fail. The check
    // through the Scratch then shows that the old path survived.
    EXPECT_FALSE(platform::RegWriteString(reader, "WorldPath", "C:\\Elsewhere\\"));
    platform::RegClose(reader);
    EXPECT_EQ(scratch.Value(kKey, "WorldPath"), "C:\\Games\\F18\\ncape\\");

    platform::RegKey* writer = platform::RegOpen(kKey, platform::RegAccess::ReadWrite);
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(platform::RegWriteString(writer, "WorldPath", "C:\\Games\\F18\\iraq\\"));
    EXPECT_TRUE(platform::RegWriteString(writer, "terrain", "iraq"));
    char buffer[200];
    EXPECT_TRUE(platform::RegReadString(writer, "WorldPath", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "C:\\Games\\F18\\iraq\\");
    platform::RegClose(writer);

    // REG_SZ with its NUL, as the games expect.
    HKEY raw;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &raw), ERROR_SUCCESS);
    DWORD type = 0, bytes = 0;
    // With no data buffer the query returns just the type and the size.
    RegQueryValueExA(raw, "terrain", nullptr, &type, nullptr, &bytes);
    RegCloseKey(raw);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Four characters of "iraq" and the NUL, as the ANSI call counts them.
    EXPECT_EQ(bytes, 5u);
    std::string why;
    EXPECT_TRUE(platform::RegWritable(&why));
}

// Values as Windows stores them, in UTF-16: what the ANSI code page holds is
// read in it, and what it cannot hold is refused instead of read as '?'.
TEST(Registry, ReadsUnicodeValuesInTheAnsiCodePageOrRefusesThem) {
    // The expected bytes \xe4 and \x80 stand for a-umlaut and the euro sign in code page 1252;
    // under another one the table would be wrong.
    if (GetACP() != 1252) GTEST_SKIP() << "the cases are for code page 1252, not " << GetACP();
    testsupport::Scratch scratch;
    // Creates the key, since RegOpenKeyExA below opens existing keys only.
    scratch.SetValue(kKey, "Other", "x");
    HKEY raw;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS, &raw), ERROR_SUCCESS);
    struct Case {
        const wchar_t* name;
        const wchar_t* stored;
        const char* ansi;  // nullptr: refused
    } cases[] = {
        {L"Latin", L"C:\\Spiele\\J\u00e4ger F18\\", "C:\\Spiele\\J\xe4ger F18\\"},
        {L"Euro", L"C:\\\u20ac\\", "C:\\\x80\\"},
        {L"Cyrillic", L"C:\\\u0418\u0433\u0440\u044b\\JF18\\", nullptr},
        // A best fit ("a" for a-macron) is a loss too.
        {L"BestFit", L"C:\\\u0101\\", nullptr},
    };
    for (const Case& c : cases) {
        // The size is in bytes and includes the NUL: the euro path has 5 characters, so (5 + 1) *
        // 2 = 12.
        RegSetValueExW(raw, c.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(c.stored),
                       static_cast<DWORD>((wcslen(c.stored) + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(raw);

    EXPECT_EQ(platform::AnsiCodePage(), 1252u);
    platform::RegKey* key = platform::RegOpen(kKey, platform::RegAccess::ReadWrite);
    ASSERT_NE(key, nullptr);
    for (const Case& c : cases) {
        char name[16];
        // The value names are plain ASCII, so this conversion loses nothing, and the longest,
        // "Cyrillic", needs 9 of the 16 bytes.
        WideCharToMultiByte(CP_ACP, 0, c.name, -1, name, sizeof name, nullptr, nullptr);
        char buffer[200] = "unchanged";
        // Left unset on purpose of the check below: RegReadString has to fill it in on success
        // too, with None.
        platform::RegReadFailure failure;
        const bool read = platform::RegReadString(key, name, buffer, sizeof buffer, &failure);
        EXPECT_EQ(read, c.ansi != nullptr) << name;
        EXPECT_EQ(failure,
                  read ? platform::RegReadFailure::None : platform::RegReadFailure::NotAnsi)
            << name;
        if (c.ansi != nullptr) {
            EXPECT_STREQ(buffer, c.ansi) << name;
        }
    }
    // Written back from ANSI, the text is stored as the same UTF-16.
    ASSERT_TRUE(platform::RegWriteString(key, "Back", "C:\\Spiele\\J\xe4ger F18\\"));
    platform::RegClose(key);
    wchar_t back[64] = {};
    // Goes in as the buffer's size in bytes, not characters, and comes back as the size of the
    // data.
    DWORD bytes = sizeof back;
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Zorvane Tests\\Seams", L"Back",
                           RRF_RT_REG_SZ, nullptr, back, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(back), L"C:\\Spiele\\J\u00e4ger F18\\");
}

// Gives a scratch file's bytes as a string, so that a mismatch prints as readable text.
std::string Text(const testsupport::Scratch& scratch, const std::string& relative) {
    const auto bytes = scratch.Read(relative);
    return {bytes.begin(), bytes.end()};
}

// A name the ANSI code page cannot hold is not listed with '?' in it, which
// no later call could open; names it holds come in ANSI.
TEST(Files, ListsNamesInTheAnsiCodePageAndLeavesOutTheOthers) {
    if (GetACP() != 1252) GTEST_SKIP() << "the case is for code page 1252, not " << GetACP();
    testsupport::Scratch scratch;
    scratch.Write("a.dat", "x");
    scratch.Write("caf\xe9.dat", "x");
    const std::string root = scratch.Win("");
    // Widens byte by byte, which is right only for an ASCII path. The file name is appended
    // directly, so the path must end in a backslash.
    const std::wstring folder(root.begin(), root.end());
    // Needs the wide call, because an ANSI path cannot express this name.
    HANDLE other = CreateFileW((folder + L"\u0418\u0433\u0440\u044b.dat").c_str(), GENERIC_WRITE, 0,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    CloseHandle(other);
    std::set<std::string> names;
    std::string name;
    platform::FindHandle* find = platform::FindFirst(scratch.Win("*.dat").c_str(), &name);
    ASSERT_NE(find, nullptr);
    // FindFirst has already delivered a name, so the body runs once before the first FindNext; a
    // plain while loop would lose that entry.
    do names.insert(name);
    while (platform::FindNext(find, &name));
    platform::FindEnd(find);
    EXPECT_EQ(names, (std::set<std::string>{"a.dat", "caf\xe9.dat"}));
    // Removed by its wide name again, and only after the listing is done.
    DeleteFileW((folder + L"\u0418\u0433\u0440\u044b.dat").c_str());
}

TEST(Files, MakeDirectoryOneLevelOnly) {
    testsupport::Scratch scratch;
    EXPECT_TRUE(platform::MakeDirectory(scratch.Win("iraq").c_str()));
    // A folder that already exists counts as a failure, not as success.
    EXPECT_FALSE(platform::MakeDirectory(scratch.Win("iraq").c_str()));
    EXPECT_FALSE(platform::MakeDirectory(scratch.Win("missing\\plugin").c_str()));
    EXPECT_EQ(platform::GetAttributes(scratch.Win("iraq").c_str()) & platform::kAttrDirectory,
              platform::kAttrDirectory);
    // The failed call above must not have created the missing parent on its way.
    EXPECT_EQ(platform::GetAttributes(scratch.Win("missing").c_str()),
              platform::kInvalidAttributes);
}

TEST(Files, CopyWithAndWithoutFailIfExists) {
    testsupport::Scratch scratch;
    scratch.Write("a.til", "new");
    const std::string source = scratch.Win("a.til");

    EXPECT_TRUE(platform::CopyFileUnflushed(source.c_str(), scratch.Win("b.til").c_str(), true));
    EXPECT_EQ(Text(scratch, "b.til"), "new");

    scratch.Write("c.til", "old");
    EXPECT_FALSE(platform::CopyFileUnflushed(source.c_str(), scratch.Win("c.til").c_str(), true));
    EXPECT_EQ(Text(scratch, "c.til"), "old");
    // Same call as the refused one but for the last argument, so that flag alone decides whether
    // "old" is replaced.
    EXPECT_TRUE(platform::CopyFileUnflushed(source.c_str(), scratch.Win("c.til").c_str(), false));
    EXPECT_EQ(Text(scratch, "c.til"), "new");

    // A missing source must fail without leaving an empty target behind.
    EXPECT_FALSE(platform::CopyFileUnflushed(scratch.Win("none.til").c_str(),
                                             scratch.Win("d.til").c_str(), false));
    EXPECT_FALSE(scratch.Exists("d.til"));
}

TEST(Files, FindYieldsDotEntriesAndMatchesPattern) {
    testsupport::Scratch scratch;
    scratch.MakeDirs("plugin");
    scratch.Write("plugin\\one.dat", "1");
    scratch.Write("plugin\\two.dat", "2");
    scratch.Write("plugin\\three.txt", "3");

    // Collects in a multiset, so an entry delivered twice would make the comparison fail. A null
    // handle, meaning no match, becomes an empty list.
    auto list = [&](const char* pattern) {
        std::multiset<std::string> names;
        std::string name;
        platform::FindHandle* find = platform::FindFirst(scratch.Win(pattern).c_str(), &name);
        if (find == nullptr) return names;
        do names.insert(name);
        while (platform::FindNext(find, &name));
        platform::FindEnd(find);
        return names;
    };
    EXPECT_EQ(list("plugin\\*.*"),
              (std::multiset<std::string>{".", "..", "one.dat", "three.txt", "two.dat"}));
    EXPECT_EQ(list("plugin\\*.dat"), (std::multiset<std::string>{"one.dat", "two.dat"}));
    EXPECT_EQ(platform::FindFirst(scratch.Win("plugin\\*.pcx").c_str(), nullptr), nullptr);
}

TEST(Files, ReadOnlyBlocksWritesAndRemoval) {
    testsupport::Scratch scratch;
    scratch.Write("fence.dat", "keep");
    const std::string path = scratch.Win("fence.dat");
    ASSERT_TRUE(platform::SetAttributes(path.c_str(), platform::kAttrReadOnly));
    EXPECT_EQ(platform::GetAttributes(path.c_str()) & platform::kAttrReadOnly,
              platform::kAttrReadOnly);

    // Covers truncating, updating and appending. "wb" would empty the file if it got through,
    // which the check for "keep" further down would catch.
    for (const char* mode : {"wb", "r+b", "ab"}) {
        FILE* f = platform::OpenStream(path.c_str(), mode);
        EXPECT_EQ(f, nullptr) << mode;
        // An unexpectedly open stream must not stay open, or it could be what blocks the removal
        // tested later.
        if (f != nullptr) std::fclose(f);
    }
    FILE* f = platform::OpenStream(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_FALSE(platform::RemoveFile(path.c_str()));
    EXPECT_EQ(Text(scratch, "fence.dat"), "keep");

    // The same removal succeeds once the attribute is cleared, so the attribute was what blocked
    // it.
    ASSERT_TRUE(platform::SetAttributes(path.c_str(), platform::kAttrNormal));
    EXPECT_TRUE(platform::RemoveFile(path.c_str()));
    EXPECT_FALSE(scratch.Exists("fence.dat"));
    EXPECT_EQ(platform::OpenStream("", "rb"), nullptr);
}

// Sizes past 2 and 4 GB come back whole (sparse files on the host).
TEST(Files, StreamSizeIsSixtyFourBit) {
    testsupport::Scratch scratch;
    // 5 GiB cut to 32 bits would read as 1 GiB. The braces make the operand 64 bits wide before
    // the shift, which would overflow an int.
    for (int64_t size : {int64_t{0}, int64_t{69120}, int64_t{5} << 30}) {
        scratch.Resize("big.smp", size);
        FILE* f = platform::OpenStream(scratch.Win("big.smp").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // Starts at -1 so that a size of 0 has to be written by the call.
        int64_t got = -1;
        EXPECT_TRUE(platform::StreamSize(f, &got));
        EXPECT_EQ(got, size);
        std::fclose(f);
    }
}

// Reads and writes at offsets: from several threads at once into one file,
// past 4 GB, short at the end of the file, and refused on a file opened for
// reading with the reason set.
TEST(Files, PositionedReadsAndWritesAtTheirOffsets) {
    testsupport::Scratch scratch;
    const std::string path = scratch.Win("iraq.smp");
    {
        platform::PositionedFile file = platform::OpenForRewriting(path.c_str());
        ASSERT_TRUE(file);
        // Thread t fills bytes t * 70000 up to (t + 1) * 70000 with the letter 'a' + t, so the
        // blocks touch but never overlap.
        constexpr int kThreads = 8, kBlock = 70000;
        std::vector<std::thread> writers;
        std::vector<bool> wrote(kThreads, false);
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([&, t] {
                const std::vector<char> block(kBlock, static_cast<char>('a' + t));
                wrote[t] = file.WriteAt(int64_t{t} * kBlock, block.data(), block.size());
            });
        for (std::thread& writer : writers) writer.join();
        EXPECT_EQ(std::count(wrote.begin(), wrote.end(), true), kThreads);
        // Three bytes written at 5 GiB + 3 put the end of the file at 5 GiB + 6.
        const int64_t beyond = (int64_t{5} << 30) + 3;
        ASSERT_TRUE(file.WriteAt(beyond, "end", 3));
        EXPECT_EQ(file.Size(), beyond + 3);
        EXPECT_TRUE(file.Close());
    }
    platform::PositionedFile file = platform::OpenForReading(path.c_str());
    ASSERT_TRUE(file);
    std::vector<char> block(70000);
    // Offset 210000 is the start of thread 3's block, hence 70000 times 'd'. A write gone to a
    // wrong offset would mix in other letters.
    EXPECT_EQ(file.ReadAt(3 * 70000, block.data(), block.size()), block.size());
    EXPECT_EQ(std::count(block.begin(), block.end(), 'd'), 70000);
    char tail[8] = "xxxxxxx";
    const int64_t end = (int64_t{5} << 30) + 6;
    // Eight bytes are asked for and three remain. The fourth must still be the 'x' from the
    // initial fill, giving "endx".
    EXPECT_EQ(file.ReadAt(end - 3, tail, sizeof tail), 3u);
    EXPECT_EQ(std::string(tail, 4), "endx");
    EXPECT_EQ(file.ReadAt(end, tail, sizeof tail), 0u);
    // Cleared first, because library calls do not reset errno and an old value would pass the
    // check below.
    errno = 0;
    EXPECT_FALSE(file.WriteAt(0, "x", 1));
    EXPECT_NE(errno, 0);
}

// The workers' lock and wait: counts kept whole under the lock, and a relay
// of turns that each thread waits for in order, woken one by one and all at
// once.
TEST(Sync, TheLockKeepsCountsAndTheWaitsWakeInTurn) {
    platform::Mutex mutex;
    platform::ConditionVariable turn;
    int count = 0, next = 0;
    constexpr int kThreads = 8, kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                // Taken and released in each round, so that the threads contend for the lock 16000
                // times in all.
                std::lock_guard<platform::Mutex> lock(mutex);
                ++count;
            }
            std::unique_lock<platform::Mutex> lock(mutex);
            // The condition is tested before sleeping, so a thread whose turn has already come
            // does not wait for a notification that is past.
            turn.wait(lock, [&] { return next == t; });
            ++next;
            if (t % 2 == 1) lock.unlock();  // woken with the lock held and without
            // Has to wake everyone: each waiter wants a different turn, and a single wake-up could
            // go to the wrong thread and stall the relay.
            turn.notify_all();
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(count, kThreads * kRounds);
    EXPECT_EQ(next, kThreads);

    // One waiter, woken by notify_one once its condition holds.
    bool ready = false;
    std::thread waiter([&] {
        std::unique_lock<platform::Mutex> lock(mutex);
        // Works in either order: if ready is set before this thread gets the lock, it returns
        // without sleeping.
        turn.wait(lock, [&] { return ready; });
    });
    {
        // Setting the flag under the lock keeps the change from falling between the waiter's test
        // and its sleep, where the notification would be lost.
        std::lock_guard<platform::Mutex> lock(mutex);
        ready = true;
    }
    turn.notify_one();
    waiter.join();
}

// These tests run under Wine, where a step takes its Wine limit of workers.
TEST(Workers, UnderWineAStepTakesItsWineLimit) {
    // Two different limits, so a fixed result could not pass both checks.
    EXPECT_EQ(platform::WorkerLimit(8, 4), 4);
    EXPECT_EQ(platform::WorkerLimit(8, 3), 3);
}

}  // namespace
