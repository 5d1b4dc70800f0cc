// CCat against catalogues made by the writer: round trips of raw and deflate
// entries, and the truncated and corrupt files that Open and LoadFile refuse.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/CCat.h"
#include "catalogue/CatalogueWriter.h"
#include "catalogue/Format.h"
#include "tests/support/scratch.h"

using catalogue::EncodeCatalogue;
using catalogue::Storage;
using testsupport::Scratch;

namespace {

using Bytes = std::vector<uint8_t>;

// A fixed seed gives the same bytes on each run, so a failure can be repeated. The bytes have no
// pattern deflate could use, which makes the entry one that Storage::Smallest keeps raw.
Bytes Random(std::size_t size, unsigned seed) {
    std::minstd_rand rng(seed);
    Bytes b(size);
    for (uint8_t& x : b) x = static_cast<uint8_t>(rng() >> 7);
    return b;
}

// Zeros, but for a running number at each multiple of 86: byte 86 is 1, byte 172 is 2. The tests'
// 14792 bytes are 86 * 172, so the numbers run from 0 to 171 and fit a byte without wrapping.
Bytes Repetitive(std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i % 86 == 0 ? i / 86 : 0);
    return b;
}

// An empty entry, a short text, a compressible tile and an incompressible one.
std::vector<Bytes> SampleEntries() {
    return {Bytes{}, Bytes{'r', 'o', 'a', 'd'}, Repetitive(14792), Random(14792, 7)};
}

// The check is EXPECT, not ASSERT, because ASSERT can only leave a function that returns void.
// After a failed encoding the caller still goes on with whatever `file` holds.
Bytes Encode(const std::vector<Bytes>& entries, Storage storage = Storage::Smallest) {
    Bytes file;
    EXPECT_TRUE(EncodeCatalogue(entries, &file, storage));
    return file;
}

// Offsets the tests use: in the header, 4 is the version and 8 the entry count; in a record, +0 is
// where the data starts, +4 the stored size, +8 the original size and +12 the method (0 raw, 1
// deflate). Neither helper checks bounds, so four bytes must exist at `at`.
uint32_t Field(const Bytes& file, std::size_t at) { return catalogue::GetU32(file.data() + at); }
void SetField(Bytes& file, std::size_t at, uint32_t v) { catalogue::PutU32(file.data() + at, v); }
// With `index` equal to the entry count, this is the first byte after the table.
std::size_t RecordAt(int index) {
    return catalogue::kHeaderBytes + catalogue::kRecordBytes * index;
}

// Writes the bytes to a scratch file and opens it. The result is kept in `opened` rather than
// checked here, since many tests expect a refusal. `cat` is declared after `scratch` and so is
// destroyed before it.
struct Opened {
    Scratch scratch;
    CCat cat;
    int opened = 0;
    explicit Opened(const Bytes& file, const char* name = "roads.rdz") {
        scratch.Write(name, file);
        std::string path = scratch.Win(name);
        opened = cat.Open(path.data());
    }
};

// The outputs start as a bogus pointer and 99, so a failing LoadFile that leaves them untouched is
// caught: it must set null and 0. An empty entry also comes back as no bytes, so only `result`
// tells it from a failure. The entry is not freed here.
Bytes Load(CCat& cat, int index, int* result) {
    void* data = reinterpret_cast<void*>(1);
    unsigned long size = 99;
    *result = cat.LoadFile(index, &data, &size);
    if (*result == 0) {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
        return {};
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return Bytes(bytes, bytes + size);
}

TEST(CatalogueWriter, StoresEachEntryInItsSmallerForm) {
    const Bytes file = Encode(SampleEntries());
    EXPECT_EQ(std::memcmp(file.data(), "SKCT", 4), 0);
    EXPECT_EQ(Field(file, 4), 1u);
    EXPECT_EQ(Field(file, 8), 4u);
    const uint32_t methods[] = {0, 0, 1, 0};  // only the repetitive tile shrinks
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Field(file, RecordAt(i) + 12), methods[i]) << i;
        if (methods[i] == 1) {
            EXPECT_LT(Field(file, RecordAt(i) + 4), 1000u);
        }
    }
    EXPECT_EQ(Field(file, RecordAt(0)), RecordAt(4));  // data right after the table
}

class RoundTrip : public testing::TestWithParam<Storage> {};

// Entries are loaded last to first, so none can depend on an earlier one having been loaded.
// `result` is checked as well because entry 0 is empty and would compare equal even if its load
// failed.
TEST_P(RoundTrip, LoadFileGivesBackEveryEntry) {
    const std::vector<Bytes> entries = SampleEntries();
    Opened o(Encode(entries, GetParam()));
    ASSERT_NE(o.opened, 0);
    EXPECT_EQ(o.cat.GetFileCount(), 4);
    for (int i = 3; i >= 0; --i) {
        int result = 0;
        EXPECT_EQ(Load(o.cat, i, &result), entries[i]) << i;
        EXPECT_NE(result, 0);
    }
}

// Indexed by the enumerator's value, so the names must follow the order of Storage, and a new
// enumerator needs a name here.
std::string StorageName(const testing::TestParamInfo<Storage>& info) {
    static const char* const names[] = {"Smallest", "Raw", "Deflate"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Storages, RoundTrip,
                         testing::Values(Storage::Smallest, Storage::Raw, Storage::Deflate),
                         StorageName);

// Loading twice gives the same pointer, and a single FreeFile releases it: loads are not counted.
// Close also ends access to an entry that is still loaded.
TEST(CCat, LoadedEntriesStayUntilFreedAndCanBeLoadedAgain) {
    Opened o(Encode(SampleEntries()));
    ASSERT_NE(o.opened, 0);
    void* first = nullptr;
    void* again = nullptr;
    unsigned long size = 0;
    ASSERT_NE(o.cat.LoadFile(2, &first, &size), 0);
    ASSERT_NE(o.cat.LoadFile(2, &again, &size), 0);
    EXPECT_EQ(first, again);
    EXPECT_NE(o.cat.FreeFile(2), 0);
    EXPECT_EQ(o.cat.FreeFile(2), 0);  // not loaded any more
    EXPECT_EQ(o.cat.FreeFile(9), 0);
    int result = 0;
    EXPECT_EQ(Load(o.cat, 2, &result), Repetitive(14792));
    o.cat.Close();
    EXPECT_EQ(o.cat.GetFileCount(), 0);
    Load(o.cat, 2, &result);
    EXPECT_EQ(result, 0);
}

// Entries freed and loaded in turn, as Step 9 holds a few tiles at a time:
// a buffer freed and given to another entry never changes one still held,
// whatever the entries' sizes and forms.
TEST(CCat, EntriesLoadedAfterOthersWereFreedLeaveTheHeldOnesAlone) {
    std::vector<Bytes> entries;
    for (unsigned i = 0; i < 40; ++i) {
        Bytes tile = i % 2 == 0 ? Random(14792, i) : Repetitive(14792);
        tile[i] = static_cast<uint8_t>(i + 1);  // each compressible one its own too
        entries.push_back(tile);
    }
    entries.push_back(Random(300, 99));
    entries.push_back(Bytes{});
    entries.push_back(Repetitive(20000));
    Opened o(Encode(entries));
    ASSERT_NE(o.opened, 0);
    std::vector<const uint8_t*> held(entries.size(), nullptr);
    auto load = [&](int i) {
        void* data = nullptr;
        unsigned long size = 0;
        ASSERT_NE(o.cat.LoadFile(i, &data, &size), 0) << i;
        ASSERT_EQ(size, entries[i].size()) << i;
        held[i] = static_cast<const uint8_t*>(data);
    };
    auto free = [&](int i) {
        EXPECT_NE(o.cat.FreeFile(i), 0) << i;
        held[i] = nullptr;
    };
    auto expectHeld = [&](const char* when) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (held[i] != nullptr)
                EXPECT_EQ(Bytes(held[i], held[i] + entries[i].size()), entries[i])
                    << when << ", entry " << i;
    };
    for (int i = 0; i < 20; ++i) load(i);
    for (int i = 0; i < 20; i += 2) free(i);
    for (int i = 20; i < 40; ++i) load(i);
    expectHeld("after the second tiles");
    for (int i : {40, 41, 42}) load(i);
    for (int i = 1; i < 40; i += 2) free(i);
    for (int i = 0; i < 20; i += 2) load(i);
    expectHeld("after other sizes");
}

TEST(CCat, OpensThroughTheWindowsPathIgnoringCase) {
    Opened o(Encode(SampleEntries()), "IRAQ.RDZ");
    Scratch& s = o.scratch;
    CCat cat;
    std::string path = s.Win("iraq.rdz");
    EXPECT_NE(cat.Open(path.data()), 0);
    std::string missing = s.Win("other.rdz");
    EXPECT_EQ(cat.Open(missing.data()), 0);
    EXPECT_EQ(cat.GetFileCount(), 0);  // the failed Open closed the first one
}

// Index 4 is the first one past the four entries.
TEST(CCat, IndexOutsideTheTableLoadsNothing) {
    Opened o(Encode(SampleEntries()));
    ASSERT_NE(o.opened, 0);
    for (int index : {-1, 4, 4096}) {
        int result = 1;
        Load(o.cat, index, &result);
        EXPECT_EQ(result, 0) << index;
    }
}

// Each case spoils a fresh copy of a good file in one way. Some values are chosen for 32-bit
// overflow: 0x10000000 records of four 4-byte fields come to 2^32 bytes, and 0xFFFFFFF0 added to a
// data offset of 16 or more wraps to a small number. As an original size, 0xFFFFFFF0 is far beyond
// deflate's limit of roughly 1032 to 1.
TEST(CCat, OpenRefusesFilesThatAreNotCataloguesOrPointOutside) {
    const Bytes good = Encode(SampleEntries());
    const std::size_t end = good.size();
    struct Case {
        // A plain function pointer takes only lambdas without captures, so the file's size is
        // passed in as a parameter.
        const char* what;
        void (*spoil)(Bytes&, std::size_t end);
    } cases[] = {
        {"empty file", [](Bytes& f, std::size_t) { f.clear(); }},
        {"header cut short", [](Bytes& f, std::size_t) { f.resize(11); }},
        {"other magic", [](Bytes& f, std::size_t) { f[0] = 'X'; }},
        {"other version", [](Bytes& f, std::size_t) { SetField(f, 4, 2); }},
        {"table longer than the file", [](Bytes& f, std::size_t) { SetField(f, 8, 0x10000000); }},
        {"table cut short", [](Bytes& f, std::size_t) { f.resize(RecordAt(3) + 5); }},
        {"entry past the end",
         [](Bytes& f, std::size_t e) { SetField(f, RecordAt(3), static_cast<uint32_t>(e) - 100); }},
        {"entry size past the end",
         [](Bytes& f, std::size_t) { SetField(f, RecordAt(1) + 4, 0xFFFFFFF0u); }},
        {"entry inside the table", [](Bytes& f, std::size_t) { SetField(f, RecordAt(1), 20); }},
        {"unknown method", [](Bytes& f, std::size_t) { SetField(f, RecordAt(1) + 12, 2); }},
        {"raw sizes differ", [](Bytes& f, std::size_t) { SetField(f, RecordAt(1) + 8, 5); }},
        {"deflate size beyond any stream",
         [](Bytes& f, std::size_t) { SetField(f, RecordAt(2) + 8, 0xFFFFFFF0u); }},
        {"last entry cut short", [](Bytes& f, std::size_t e) { f.resize(e - 1); }},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        c.spoil(file, end);
        Opened o(file);
        EXPECT_EQ(o.opened, 0) << c.what;
        EXPECT_EQ(o.cat.GetFileCount(), 0) << c.what;
    }
    // Long enough for the magic, version and count, so its length alone does not rule it out.
    Opened plain(Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(plain.opened, 0);
}

// The entries are small because the file is written and opened once per length. Even one missing
// byte must be noticed, so the last entry's data has to reach the very end of the file.
TEST(CCat, EveryTruncationOfACatalogueIsRefused) {
    const Bytes good = Encode({Repetitive(300), Bytes{1, 2, 3}});
    for (std::size_t length = 0; length < good.size(); ++length) {
        Opened o(Bytes(good.begin(), good.begin() + static_cast<long>(length)));
        EXPECT_EQ(o.opened, 0) << length;
    }
    // Shows that the refusals above come from the cut and not from the catalogue itself.
    Opened whole(good);
    EXPECT_NE(whole.opened, 0);
}

// A count of 0 is therefore no sign of a failed Open; only Open's return value tells the two
// apart.
TEST(CCat, ACatalogueWithNoEntriesOpens) {
    Opened o(Encode({}));
    EXPECT_NE(o.opened, 0);
    EXPECT_EQ(o.cat.GetFileCount(), 0);
}

// These faults lie within the file's bounds, so Open accepts them and LoadFile has to find them.
// Deflate is forced so that both entries are streams, even the single byte.
TEST(CCat, LoadFileChecksWhatItInflatesAgainstTheRecord) {
    const Bytes good = Encode({Repetitive(14792), Bytes{9}}, Storage::Deflate);
    const uint32_t at = Field(good, RecordAt(0));
    const uint32_t stored = Field(good, RecordAt(0) + 4);
    struct Case {
        const char* what;
        // Zero can serve as the mark because record fields lie behind the header, never at offset
        // 0.
        std::size_t field;  // 0: flip a byte of the stream at `value` instead
        uint32_t value;
    } cases[] = {
        {"original size one more", RecordAt(0) + 8, 14793},
        {"original size one less", RecordAt(0) + 8, 14791},
        {"stream cut short", RecordAt(0) + 4, stored - 4},
        {"stream body corrupt", 0, stored / 2},
        {"stream check corrupt", 0, stored - 1},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        if (c.field != 0)
            SetField(file, c.field, c.value);
        else
            file[at + c.value] ^= 0x5A;
        Opened o(file);
        // A refusal by Open would also make LoadFile fail, and the case would then pass without
        // testing the inflating.
        ASSERT_NE(o.opened, 0) << c.what;
        int result = 1;
        Load(o.cat, 0, &result);
        EXPECT_EQ(result, 0) << c.what;
        // Loaded from the same CCat after the failure, so a bad entry must not spoil the reader
        // for its neighbours.
        EXPECT_EQ(Load(o.cat, 1, &result), Bytes{9}) << c.what;  // the others still load
    }
}

// The reader keeps what a small stream inflated to and hands out a copy when the
// same stream comes again; a copy must still be checked against its own record.
TEST(CCat, RepeatedSmallStreamsLoadAlikeAndAreStillChecked) {
    const Bytes tile(14792, 0);  // an empty road tile: a stream of a few dozen bytes
    std::vector<Bytes> entries(6, tile);
    entries[3] = Repetitive(14792);
    Bytes file = Encode(entries, Storage::Deflate);
    // The test rests on the stream being small enough to be kept, so it stops here if the writer
    // makes a larger one.
    ASSERT_LT(Field(file, RecordAt(0) + 4), 100u);
    // Entry 5 holds the empty tile's stream but claims one byte less.
    SetField(file, RecordAt(5) + 8, 14791);
    Opened o(file);
    ASSERT_NE(o.opened, 0);
    int result = 0;
    // Entry 0 is inflated first; 1, 2 and 4 then bring the same stream again.
    for (int i : {0, 1, 2, 4}) {
        EXPECT_EQ(Load(o.cat, i, &result), tile) << i;
        EXPECT_NE(result, 0) << i;
    }
    // Same original size as the empty tiles but a different stream, so it must not be given their
    // bytes.
    EXPECT_EQ(Load(o.cat, 3, &result), Repetitive(14792));
    // The stream gives 14792 bytes and the record says 14791, so a kept result must be refused
    // just as a fresh one would be.
    Load(o.cat, 5, &result);
    EXPECT_EQ(result, 0);
    // Freed and loaded again: the same bytes, from the kept stream.
    EXPECT_NE(o.cat.FreeFile(1), 0);
    // This follows the refusal of entry 5, which must leave the kept bytes usable for entries
    // whose records agree.
    EXPECT_EQ(Load(o.cat, 1, &result), tile);
}

}  // namespace
