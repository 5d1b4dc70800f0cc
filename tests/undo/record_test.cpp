// The backup's record as installation/ reads and writes it: the places an
// entry may name, both forms of its lines, and the completion mark.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "installation/backup_record.h"
#include "installation/converted_theatre.h"
#include "installation/crc32.h"
#include "installation/fingerprint.h"
#include "installation/theatre_layout.h"
#include "platform/files.h"
#include "tests/support/scratch.h"

using installation::BackupRecord;
using installation::Fingerprint;
using testsupport::Scratch;

namespace {

struct PlaceCase {
    const char* path;
    bool accepted;
};

// Only a file directly in a folder the conversion writes files into.
const PlaceCase kPlaces[] = {
    {"ncape\\objects\\ruin.pcx", true},
    {"NCAPE\\Objects\\RUIN.PCX", true},
    {"iraq\\iraq.smp", true},
    {"iraq\\plugin\\a.dll", true},
    {"iraqMission\\gulf01.mis", true},
    {"wrapper.dll", false},
    {"data\\fence.dat", false},
    {"link\\victim.txt", false},
    {"ncape\\ncape.fam", false},
    {"ncape\\objects\\sub\\x.3dg", false},
    {"iraq\\backup\\record.txt", false},
    {"iraq\\plugin\\sub\\x.dll", false},
    {"ncape\\objects\\..", false},
    {"ncape\\objects\\.", false},
    {"ncape\\objects\\", false},
    {"..\\outside.txt", false},
    {"ncape\\objects\\..\\..\\outside.txt", false},
    {"\\outside.txt", false},
    {"C:\\outside.txt", false},
    {"iraq\\a/b", false},
    {"iraq\\c:x", false},
    {"", false},
};

TEST(Record, AcceptsEntriesOnlyWhereAConversionWrites) {
    for (const PlaceCase& c : kPlaces)
        EXPECT_EQ(installation::InConversionPlace(c.path), c.accepted) << c.path;
}

struct RecordFile : ::testing::Test {
    void SetUp() override { s.MakeDirs("JF18\\iraq\\backup"); }
    std::string Theatre() const { return s.Win("JF18\\iraq\\"); }
    Scratch s;
};

TEST_F(RecordFile, WritesAndReadsEveryKindOfEntry) {
    BackupRecord record;
    record.earlier = true;
    record.complete = true;
    record.kept.push_back({"ncape\\objects\\ruin.pcx", {12, 0xdeadbeef}, {7, 0x0000000a}});
    record.originals.push_back({"ncape\\objects\\ruin.pcx", {3, 0x12345678}, {}});
    record.created.push_back({"ncape\\objects\\my file.3dg", {0, 0}, {}});
    record.copied.push_back({"iraq\\plugin\\a.dll", {99, 0xffffffff}, {}});
    record.outputs.push_back({"iraq\\iraq.smp", {66355300, 0x01020304}, {}});
    ASSERT_TRUE(installation::WriteRecord(Theatre().c_str(), record));
    const std::string text = s.Text("JF18\\iraq\\backup\\record.txt");
    for (const char* line :
         {"\r\nkept 12 deadbeef 7 0000000a ncape\\objects\\ruin.pcx\r\n",
          "\r\noriginal 3 12345678 ncape\\objects\\ruin.pcx\r\n",
          "\r\ncreated 0 00000000 ncape\\objects\\my file.3dg\r\n",
          "\r\ncopied 99 ffffffff iraq\\plugin\\a.dll\r\n",
          "\r\noutput 66355300 01020304 iraq\\iraq.smp\r\n", "\r\nearlier\r\n", "\r\ncomplete\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    BackupRecord read;
    ASSERT_TRUE(installation::ReadRecord(Theatre().c_str(), &read));
    EXPECT_TRUE(read.earlier);
    EXPECT_TRUE(read.complete);
    ASSERT_EQ(read.kept.size(), 1u);
    EXPECT_EQ(read.kept[0].file, (Fingerprint{12, 0xdeadbeef}));
    EXPECT_EQ(read.kept[0].placed, (Fingerprint{7, 0x0000000a}));
    ASSERT_EQ(read.created.size(), 1u);
    EXPECT_EQ(read.created[0].path, "ncape\\objects\\my file.3dg");
    EXPECT_EQ(read.created[0].file, (Fingerprint{0, 0}));
    ASSERT_EQ(read.originals.size(), 1u);
    ASSERT_EQ(read.copied.size(), 1u);
    ASSERT_EQ(read.outputs.size(), 1u);
    EXPECT_EQ(read.outputs[0].file, (Fingerprint{66355300, 0x01020304}));
}

// A record that cannot be replaced gives the system's true reason, not
// what an earlier call of the run left behind (a folder that existed).
TEST(RecordWrite, ThatCannotReplaceTheRecordSaysWhy) {
    const struct {
        const char* label;
        bool folder;
        const char* why;
    } cases[] = {{"read-only", false, "Permission denied"}, {"a folder", true, "Is a directory"}};
    for (const auto& c : cases) {
        Scratch s;
        const std::string record = "JF18\\iraq\\backup\\record.txt";
        s.MakeDirs("JF18\\iraq\\backup");
        if (c.folder) {
            s.MakeDirs(record);
        } else {
            s.Write(record, "the player's");
            s.SetReadOnly(record, true);
        }
        errno = EEXIST;
        EXPECT_FALSE(installation::WriteRecord(s.Win("JF18\\iraq\\").c_str(), BackupRecord{}))
            << c.label;
        EXPECT_EQ(platform::LastErrorText(), c.why) << c.label;
        if (!c.folder) EXPECT_EQ(s.Text(record), "the player's");
    }
}

// The journal's own lines: the folders a conversion made (only its own
// folders), the files an undo left, the states, and a kept file whose
// replacement is not known yet.
TEST_F(RecordFile, TheJournalsStatesAndFolders) {
    BackupRecord record;
    record.folders = {"iraq\\", "iraq\\backup\\iraq\\"};
    record.left.push_back({"iraq\\iraq.ins", {5, 0x00000005}, {}});
    record.kept.push_back({"iraq\\iraq.til", {4, 0x00000004}, {}});
    record.undoing = true;
    ASSERT_TRUE(installation::WriteRecord(Theatre().c_str(), record));
    std::string text = s.Text("JF18\\iraq\\backup\\record.txt");
    for (const char* line : {"\r\nfolder iraq\\\r\n", "\r\nfolder iraq\\backup\\iraq\\\r\n",
                             "\r\nleft 5 00000005 iraq\\iraq.ins\r\n",
                             "\r\nkept 4 00000004 iraq\\iraq.til\r\n", "\r\nundoing\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    s.Write("JF18\\iraq\\backup\\record.txt", text + "folder ncape\\\r\nfolder ..\\\r\nundone\r\n");
    BackupRecord read;
    ASSERT_TRUE(installation::ReadRecord(Theatre().c_str(), &read));
    EXPECT_EQ(read.folders, record.folders);
    EXPECT_EQ(read.ignored, (std::vector<std::string>{"ncape\\", "..\\"}));
    EXPECT_TRUE(read.undoing);
    EXPECT_TRUE(read.undone);
    ASSERT_EQ(read.kept.size(), 1u);
    EXPECT_EQ(read.kept[0].file, (Fingerprint{4, 4}));
    EXPECT_FALSE(read.kept[0].placed.Known());
    ASSERT_EQ(read.left.size(), 1u);
}

// Before the theatre's backup folder exists the record is beside the run
// lock; once it does, the record moves there and the one beside the lock goes.
TEST_F(RecordFile, LivesBesideTheLockUntilTheBackupFolderExists) {
    std::filesystem::remove_all(s.Local("JF18\\iraq\\backup"));
    BackupRecord record;
    record.folders = {"iraq\\"};
    ASSERT_TRUE(installation::WriteRecord(Theatre().c_str(), record));
    EXPECT_TRUE(s.Exists("JF18\\Zorvane.record.txt"));
    EXPECT_TRUE(installation::RecordExists(Theatre().c_str()));
    s.MakeDirs("JF18\\iraq\\backup");
    BackupRecord read;
    ASSERT_TRUE(installation::ReadRecord(Theatre().c_str(), &read));
    EXPECT_EQ(read.folders, record.folders);
    ASSERT_TRUE(installation::WriteRecord(Theatre().c_str(), read));
    EXPECT_TRUE(s.Exists("JF18\\iraq\\backup\\record.txt"));
    EXPECT_FALSE(s.Exists("JF18\\Zorvane.record.txt"));
    ASSERT_TRUE(installation::RemoveRecord(Theatre().c_str()));
    EXPECT_FALSE(installation::RecordExists(Theatre().c_str()));
}

// Many lines for the same few paths are read as the last of each, and a
// record larger than any conversion writes is refused unread.
TEST_F(RecordFile, LongRecordsAreReadOnceAndHugeOnesRefused) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "created " + std::to_string(i) + " 00000000 ncape\\objects\\o" +
                std::to_string(i % 7) + ".3dg\r\n";
    s.Write("JF18\\iraq\\backup\\record.txt", text);
    BackupRecord read;
    ASSERT_TRUE(installation::ReadRecord(Theatre().c_str(), &read));
    ASSERT_EQ(read.created.size(), 7u);
    EXPECT_EQ(read.created[0].file.size, 19999);  // o0: the last of its 2858 lines
    s.Resize("JF18\\iraq\\backup\\record.txt", installation::kRecordLimit + 1);
    EXPECT_EQ(installation::ReadRecordOf(Theatre().c_str(), &read),
              installation::RecordRead::TooLarge);
    EXPECT_NE(installation::RecordReadMessage(installation::RecordRead::TooLarge, Theatre().c_str())
                  .find("larger than any the converter writes"),
              std::string::npos);
}

// The first form had no fingerprints: its entries are read, unproven, and
// written back in that form; entries elsewhere are set aside.
TEST_F(RecordFile, ReadsTheFirstFormAsUnproven) {
    s.Write("JF18\\iraq\\backup\\record.txt",
            "; ZRV_Iraq: what the conversion changed\r\nkept ncape\\objects\\ruin.pcx\r\n"
            "created ncape\\objects\\roof.pcx\r\ncopied iraq\\plugin\\a.dll\r\n"
            "created data\\fence.dat\r\nkept 5 0000000z ncape\\objects\\x.pcx\r\n");
    BackupRecord record;
    ASSERT_TRUE(installation::ReadRecord(Theatre().c_str(), &record));
    ASSERT_EQ(record.kept.size(), 1u);
    EXPECT_FALSE(record.kept[0].file.Known());
    EXPECT_FALSE(record.kept[0].placed.Known());
    ASSERT_EQ(record.created.size(), 1u);
    EXPECT_FALSE(record.created[0].file.Known());
    // A broken fingerprint is part of the path, which then names no place.
    EXPECT_EQ(record.ignored,
              (std::vector<std::string>{"data\\fence.dat", "5 0000000z ncape\\objects\\x.pcx"}));
    ASSERT_TRUE(installation::WriteRecord(Theatre().c_str(), record));
    EXPECT_NE(
        s.Text("JF18\\iraq\\backup\\record.txt").find("\r\ncreated ncape\\objects\\roof.pcx\r\n"),
        std::string::npos);
}

TEST_F(RecordFile, FingerprintsAreSizeAndCrc32) {
    s.Write("JF18\\f.bin", "123456789");
    Fingerprint f;
    ASSERT_TRUE(installation::FingerprintFile(s.Win("JF18\\f.bin").c_str(), &f));
    EXPECT_EQ(f, (Fingerprint{9, 0xcbf43926}));  // crc32's check value
    s.Write("JF18\\empty", "");
    ASSERT_TRUE(installation::FingerprintFile(s.Win("JF18\\empty").c_str(), &f));
    EXPECT_EQ(f, (Fingerprint{0, 0}));
    EXPECT_FALSE(installation::FingerprintFile(s.Win("JF18\\missing").c_str(), &f));
    EXPECT_FALSE(installation::FingerprintFile(s.Win("JF18\\iraq").c_str(), &f));
    EXPECT_FALSE(f.Known());
}

// zlib's crc32, bit by bit: the reference the chunked sums must equal.
uint32_t WholeCrc(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xffffffffu;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::vector<uint8_t> Noise(int64_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

// The folded crc32 is zlib's: every length around its 64- and 16-byte
// blocks, at every alignment, in one call and continued from a split.
TEST(Crc32, IsZlibsAtEveryLengthAndAlignment) {
    const std::vector<uint8_t> noise = Noise(70000, 3);
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t size : {0, 1, 15, 16, 17, 63, 64, 65, 79, 80, 127, 128, 129, 255, 1000,
                                 4096 + 13, 65536 + 7}) {
            const std::vector<uint8_t> bytes(noise.begin() + static_cast<long>(offset),
                                             noise.begin() + static_cast<long>(offset + size));
            const uint32_t whole = installation::Crc32(0, noise.data() + offset, size);
            EXPECT_EQ(whole, WholeCrc(bytes)) << size << " bytes at " << offset;
            const std::size_t split = size / 3;
            EXPECT_EQ(installation::Crc32(installation::Crc32(0, bytes.data(), split),
                                          bytes.data() + split, size - split),
                      whole)
                << size << " bytes split at " << split;
        }
    }
}

// Files cut into chunks on several workers sum to the crc32 of the whole
// file, whatever the size against the chunk: all of a table read in one
// call (the chunks of all the files mixed among the workers), then each on
// its own. A missing file and a folder among them stay unknown and spoil
// nothing else.
TEST_F(RecordFile, ChunkedFingerprintsEqualTheWholeFilesCrc) {
    struct SizeCase {
        int64_t chunk;
        int64_t size;
    };
    const int64_t big = installation::kFingerprintChunk;
    const SizeCase cases[] = {
        {4096, 0},      {4096, 1},        {4096, 4095},          {4096, 4096},
        {4096, 4097},   {4096, 3 * 4096}, {4096, 5 * 4096 + 77}, {1, 3},
        {big, big - 1}, {big, big},       {big, big + 1},        {big, 2 * big + 300000},
    };
    for (const int64_t chunk : {int64_t{4096}, int64_t{1}, big}) {
        std::vector<std::string> paths;
        std::vector<Fingerprint> expected;
        for (const SizeCase& c : cases) {
            if (c.chunk != chunk) continue;
            const std::string name = "JF18\\f" + std::to_string(paths.size());
            const std::vector<uint8_t> bytes = Noise(c.size, static_cast<uint32_t>(c.size));
            s.Write(name, bytes);
            paths.push_back(s.Win(name));
            expected.push_back({c.size, WholeCrc(bytes)});
        }
        paths.push_back(s.Win("JF18\\missing"));
        paths.push_back(s.Win("JF18\\iraq"));
        expected.push_back({});
        expected.push_back({});
        const std::vector<Fingerprint> found = installation::FingerprintFiles(paths, chunk);
        ASSERT_EQ(found.size(), paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(found[i], expected[i]) << paths[i] << " in chunks of " << chunk;
            EXPECT_EQ(installation::FingerprintFiles({paths[i]}, chunk).front(), expected[i])
                << paths[i] << " alone, in chunks of " << chunk;
        }
    }
    // Every chunk counts: one byte changed in the last one, or on either
    // side of a boundary, changes the sum.
    const int64_t size = 2 * big + 300000;
    const std::vector<uint8_t> large = Noise(size, 7);
    s.Write("JF18\\large", large);
    Fingerprint before;
    ASSERT_TRUE(installation::FingerprintFile(s.Win("JF18\\large").c_str(), &before));
    for (const int64_t at : {big - 1, big, size - 1}) {
        const uint8_t old = large[static_cast<std::size_t>(at)];
        s.Patch("JF18\\large", at, {static_cast<uint8_t>(old ^ 0x20)});
        Fingerprint after;
        ASSERT_TRUE(installation::FingerprintFile(s.Win("JF18\\large").c_str(), &after));
        EXPECT_NE(after, before) << at;
        EXPECT_EQ(after.size, size);
        s.Patch("JF18\\large", at, {old});
    }
}

// The sums a step takes as it writes give the file's fingerprint only when
// the ranges cover the whole file, each byte once, in whatever order they
// came; any gap, overlap or byte past the end leaves it unknown.
TEST(WrittenSums, JoinOnlyRangesThatCoverTheWholeFile) {
    const std::vector<uint8_t> bytes = Noise(10000, 3);
    const Fingerprint whole{10000, WholeCrc(bytes)};
    struct Range {
        int64_t offset, size;
    };
    struct SumsCase {
        const char* what;
        std::vector<Range> ranges;
        int64_t size;
        bool known;
    };
    const SumsCase cases[] = {
        {"in order", {{0, 4000}, {4000, 4000}, {8000, 2000}}, 10000, true},
        {"out of order", {{8000, 2000}, {0, 4000}, {4000, 4000}}, 10000, true},
        {"with an empty range", {{0, 5000}, {5000, 0}, {5000, 5000}}, 10000, true},
        {"a gap", {{0, 4000}, {4001, 5999}}, 10000, false},
        {"an overlap", {{0, 4000}, {3999, 6001}}, 10000, false},
        {"written twice", {{0, 10000}, {0, 10000}}, 10000, false},
        {"short of the end", {{0, 4000}, {4000, 4000}}, 10000, false},
        {"past the end", {{0, 10000}}, 9000, false},
        {"not from the start", {{100, 9900}}, 10000, false},
        {"nothing written", {}, 10000, false},
    };
    for (const SumsCase& c : cases) {
        installation::WrittenSums sums;
        for (const Range& r : c.ranges)
            sums.Add(r.offset, bytes.data() + r.offset, static_cast<std::size_t>(r.size));
        const Fingerprint found = sums.Whole(c.size);
        if (c.known)
            EXPECT_EQ(found, whole) << c.what;
        else
            EXPECT_FALSE(found.Known()) << c.what;
    }
    EXPECT_EQ(installation::WrittenSums().Whole(0), (Fingerprint{0, 0}));
}

// The mark: made over the outputs there are, cleared by a run and by an undo
// (which keeps the outputs' fingerprints), and checked file by file: a file
// cut or gone breaks the theatre, one changed since is the player's and named.
TEST_F(RecordFile, TheCompletionMark) {
    const std::string install = s.Win("JF18\\");
    std::string why;
    EXPECT_FALSE(installation::ConversionComplete(install.c_str(), &why));
    EXPECT_EQ(why, "not converted");
    s.MakeDirs("JF18\\iraqMission");
    for (const std::string& name : installation::TheatreOutputs()) {
        s.Write("JF18\\iraq\\" + name, "output " + name);
        if (installation::FixedOutputSize(name) >= 0)
            s.Resize("JF18\\iraq\\" + name, installation::FixedOutputSize(name));
    }
    ASSERT_TRUE(installation::WriteRecord(Theatre().c_str(), BackupRecord{}));
    EXPECT_FALSE(installation::ConversionComplete(install.c_str(), &why));
    EXPECT_EQ(why, "the conversion did not finish");

    // The terrain is read on workers, chunk by chunk.
    s.Patch("JF18\\iraq\\iraq.smp", installation::kFingerprintChunk, {1, 2, 3});
    const auto changed = [&] {
        return installation::CheckConvertedTheatre(install.c_str()).changed;
    };
    using Names = std::vector<std::string>;

    ASSERT_TRUE(installation::MarkConversionComplete(install.c_str()));
    EXPECT_TRUE(installation::ConversionComplete(install.c_str(), &why)) << why;
    EXPECT_EQ(changed(), Names{});
    s.Patch("JF18\\iraq\\iraq.smp", 2 * installation::kFingerprintChunk + 1, {9});
    EXPECT_TRUE(installation::ConversionComplete(install.c_str(), &why)) << why;
    EXPECT_EQ(changed(), Names{"iraq.smp"});
    s.Patch("JF18\\iraq\\iraq.smp", 2 * installation::kFingerprintChunk + 1, {0});
    EXPECT_EQ(changed(), Names{});
    // A step's note on an output of its size stands for reading it back,
    // once; the check reads the file all the same.
    const std::string smp = s.Win("JF18\\iraq\\iraq.smp");
    const int64_t smpSize = s.Size("JF18\\iraq\\iraq.smp");
    installation::NoteWritten(smp, {smpSize, 0x12345678});
    ASSERT_TRUE(installation::MarkConversionComplete(install.c_str()));
    BackupRecord marked;
    ASSERT_TRUE(installation::ReadRecord(Theatre().c_str(), &marked));
    const installation::RecordEntry* entry = BackupRecord::Find(marked.outputs, "iraq\\iraq.smp");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->file, (Fingerprint{smpSize, 0x12345678}));
    EXPECT_EQ(changed(), Names{"iraq.smp"});
    ASSERT_TRUE(installation::MarkConversionComplete(install.c_str()));
    EXPECT_EQ(changed(), Names{});
    // A note of another size than the file's is not taken.
    installation::NoteWritten(smp, {smpSize + 1, 0x12345678});
    ASSERT_TRUE(installation::MarkConversionComplete(install.c_str()));
    EXPECT_EQ(changed(), Names{});

    s.Write("JF18\\iraq\\iraq.ins", "output iraq.inX");  // the same size
    EXPECT_TRUE(installation::ConversionComplete(install.c_str(), &why)) << why;
    EXPECT_EQ(changed(), Names{"iraq.ins"});
    s.Resize("JF18\\iraq\\iraq.c2u", installation::kC2uBytes - 1);
    EXPECT_FALSE(installation::ConversionComplete(install.c_str(), &why));
    EXPECT_EQ(why, "iraq.c2u is cut short");
    s.Resize("JF18\\iraq\\iraq.c2u", installation::kC2uBytes);
    EXPECT_TRUE(installation::ConversionComplete(install.c_str(), nullptr));

    ASSERT_TRUE(installation::ClearCompletionMark(install.c_str(), true));
    EXPECT_FALSE(installation::ConversionComplete(install.c_str(), &why));
    EXPECT_EQ(why, "the conversion did not finish");
    BackupRecord record;
    ASSERT_TRUE(installation::ReadRecord(Theatre().c_str(), &record));
    EXPECT_EQ(record.outputs.size(), installation::TheatreOutputs().size());
    ASSERT_TRUE(installation::MarkConversionComplete(install.c_str()));
    ASSERT_TRUE(installation::ClearCompletionMark(install.c_str(), false));
    ASSERT_TRUE(installation::ReadRecord(Theatre().c_str(), &record));
    EXPECT_FALSE(record.complete);
    EXPECT_TRUE(record.outputs.empty());
}

}  // namespace
