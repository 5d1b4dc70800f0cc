// The sample installation: a valid input for every converter step and for
// the swapper, the same bytes for the same seed, and a real PCX palette file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "converter/files/LandPalette.h"
#include "converter/files/ObjectFileNames.h"
#include "converter/terrain/SmpMark.h"
#include "tests/sample/bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/theatre-sample/Sample.h"

namespace fs = std::filesystem;
using sampletest::ReadBytes;
using sampletest::U16;
using sampletest::U32;
using testsupport::Outcome;
using testsupport::RunProgram;
using testsupport::TempDir;

namespace {

// Relative to the sample's temporary folder, with a closing slash so that a file name can be
// appended directly.
const std::string kF15 = "prefix/drive_c/Games/JF15/iraq/";
const std::string kF18 = "prefix/drive_c/Games/JF18/";
const std::string kTheatre = kF18 + "iraq/";

// A failed ASSERT leaves only this function, not its caller; SetUpTestSuite therefore asks
// HasFatalFailure afterwards.
void WriteSampleTo(const TempDir& dir, uint64_t seed) {
    sample::SampleOptions options;
    options.seed = seed;
    options.prefix = dir / "prefix";
    options.dataDir = dir / "iraq-data";
    std::string error;
    ASSERT_TRUE(sample::WriteSample(options, nullptr, &error)) << error;
}

// Reads just the wanted bytes, as the JF15 grid alone has 233,280,004. The result is shorter than
// `n` at the end of the file and empty when the file cannot be opened, so compare sizes before
// indexing.
std::vector<uint8_t> ReadAt(const std::string& path, long offset, size_t n) {
    std::vector<uint8_t> bytes(n);
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return {};
    std::fseek(f, offset, SEEK_SET);
    bytes.resize(std::fread(bytes.data(), 1, n, f));
    std::fclose(f);
    return bytes;
}

// The 8-byte cell (r, c) of a tiled grid file.
std::vector<uint8_t> Cell(const std::string& path, long start, long tileRowBytes, int r, int c) {
    // Cells lie in tiles of 3 x 3, 72 bytes a tile and 24 a row within it. JF15's cell (430, 1634)
    // is in tile (143, 544) at row 1, column 2: 4 + 143 * 129600 + 544 * 72 + 24 + 16 =
    // 18,572,012.
    return ReadAt(path, start + (r / 3) * tileRowBytes + (c / 3) * 72 + (r % 3) * 24 + (c % 3) * 8,
                  8);
}

// Value (i, j) of a raster of `blocks` x `blocks` blocks of 86 x 86.
uint16_t RasterValue(const std::vector<uint8_t>& raster, int blocks, int i, int j) {
    // Blocks follow each other row by row, and so do the values in a block. With 9 blocks a side,
    // value (100, 200) is in block 1 * 9 + 2 = 11 at row 14, column 28: 11 * 14792 + (14 * 86 +
    // 28) * 2 = 165,176.
    return U16(raster, ((i / 86) * blocks + j / 86) * 14792 + ((i % 86) * 86 + j % 86) * 2);
}

// The files and folders under `root`, relative, folders ending in "/".
std::vector<std::string> Tree(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.push_back(fs::relative(entry.path(), root).string() +
                        (entry.is_directory() ? "/" : ""));
    // Directory iteration has no fixed order; sorting lets two trees be compared as lists.
    std::sort(names.begin(), names.end());
    return names;
}

bool SameBytes(const std::string& a, const std::string& b) {
    FILE* fa = std::fopen(a.c_str(), "rb");
    FILE* fb = std::fopen(b.c_str(), "rb");
    // A file that cannot be opened counts as different, even when neither can be.
    bool same = fa != nullptr && fb != nullptr;
    std::vector<char> ba(1 << 20), bb(1 << 20);
    while (same) {
        const size_t na = std::fread(ba.data(), 1, ba.size(), fa),
                     nb = std::fread(bb.data(), 1, bb.size(), fb);
        // Unequal counts mean unequal lengths. At the common end both counts are 0, `same` stays
        // true and the loop stops.
        same = na == nb && std::memcmp(ba.data(), bb.data(), na) == 0;
        if (na == 0) break;
    }
    if (fa) std::fclose(fa);
    if (fb) std::fclose(fb);
    return same;
}

// Decodes the image data of a 256-colour PCX; returns where the data ended,
// or 0 when the runs do not fill the picture exactly.
size_t PcxImageEnd(const std::vector<uint8_t>& pcx) {
    // The header holds the first and last column and row, both inclusive, hence the + 1.
    const int width = U16(pcx, 8) - U16(pcx, 4) + 1, height = U16(pcx, 10) - U16(pcx, 6) + 1;
    const int bytesPerLine = U16(pcx, 66);
    // PCX lines are padded to an even number of bytes, so the decoded line may be one longer than
    // the picture is wide.
    if (bytesPerLine < width || bytesPerLine % 2 != 0) return 0;
    size_t at = 128;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < bytesPerLine) {
            if (at >= pcx.size()) return 0;
            int run = 1;
            // Two top bits set mark a count byte, its low six bits the run, with the value in the
            // next byte: 0xC3 0x07 is three times 7. Any other byte stands for itself once. The
            // step after this skips the value in both cases.
            if ((pcx[at] & 0xC0) == 0xC0) run = pcx[at++] & 0x3F;
            ++at;
            x += run;
        }
        if (x != bytesPerLine) return 0;  // a run across the end of a line
    }
    return at;
}

}  // namespace

// The sample of seed 1 written and converted once for the tests below.
class ConvertedSample : public ::testing::Test {
protected:
    // Runs once before the first test of the class, since writing and converting the sample for
    // each test would repeat the whole work. All tests share this folder, so what one writes there
    // the next ones see.
    static void SetUpTestSuite() {
        dir_ = new TempDir("sample");
        WriteSampleTo(*dir_, 1);
        // Leaves `convert_` null, which SetUp then reports for each test.
        if (::testing::Test::HasFatalFailure()) return;
        convert_ = new Outcome(RunProgram("zrv-iraq", {"--prefix", *dir_ / "prefix"}));
    }
    static void TearDownTestSuite() {
        delete convert_;
        delete dir_;
        convert_ = nullptr;
        dir_ = nullptr;
    }
    // A fatal failure here keeps the test's body from running, so the tests can rely on a finished
    // conversion.
    void SetUp() override {
        ASSERT_NE(convert_, nullptr) << "the sample was not written";
        ASSERT_EQ(convert_->status, 0) << convert_->out << convert_->err;
        ASSERT_NE(convert_->out.find("Step 12 complete"), std::string::npos);
    }

    static std::string At(const std::string& relative) { return *dir_ / relative; }
    // The new theatre's SMP cell (r, c).
    static std::vector<uint8_t> SmpCell(int r, int c) {
        // 2880 cells a side are 960 tiles, 69,120 bytes a row of tiles, after a header of 100
        // bytes.
        return Cell(At(kTheatre + "iraq.smp"), 100, 69120, r, c);
    }

    static TempDir* dir_;
    static Outcome* convert_;
};

TempDir* ConvertedSample::dir_ = nullptr;
Outcome* ConvertedSample::convert_ = nullptr;

TEST_F(ConvertedSample, Step3CutsTheGridDropsTheFlagsAndSetsTheMark) {
    const std::string smp = At(kTheatre + "iraq.smp"), trn = At(kF15 + "iraq.trn");
    // 100 + 960 rows of tiles * 69,120 bytes.
    EXPECT_EQ(fs::file_size(smp), 66355300u);
    EXPECT_EQ(fs::file_size(trn), 4u + 1800u * 129600u);
    // The new theatre is cut out of JF15's grid: its cell (0, 0) is JF15's (430, 1634), five
    // blocks of 86 down and nineteen across.
    const std::vector<uint8_t> first = SmpCell(0, 0), source = Cell(trn, 4, 129600, 430, 1634);
    EXPECT_EQ(U16(first, 2), U16(source, 2)) << "height of new cell (0, 0)";
    EXPECT_EQ(U16(first, 0) & 15, U16(source, 0) & 15);
    // Without flags in the source, the next check would pass even if the converter copied them.
    // The low four bits are kept; bits 5 and up must be gone.
    EXPECT_NE(U16(source, 0) >> 4, 0) << "the sample sets flag bits the converter drops";
    EXPECT_EQ(U16(first, 0) >> 5, 0);
    // The mark's entries are relative to its own top left corner. Bytes 4 and 5 of a cell hold its
    // texture number.
    for (const SmpMarkEntry& e : SmpMark.entries)
        ASSERT_EQ(U16(SmpCell(SmpMark.top + e.row, SmpMark.left + e.column), 4), 271);
}

TEST_F(ConvertedSample, Step7ColoursTheRastersFromTheCells) {
    const std::vector<uint8_t> til = ReadBytes(At(kF15 + "iraq.til"));
    const std::vector<uint8_t> c4u = ReadBytes(At(kTheatre + "iraq.c4u"));
    const std::vector<uint8_t> c1u = ReadBytes(At(kTheatre + "iraq.c1u"));
    ASSERT_EQ(c4u.size(), 1198152u);
    EXPECT_EQ(fs::file_size(At(kTheatre + "iraq.h4u")), 1198152u);
    EXPECT_EQ(fs::file_size(At(kTheatre + "iraq.c2u")), 4274888u);
    ASSERT_EQ(c1u.size(), 17099552u);
    // Follows one colour all the way: the cell's texture number picks a byte of the .til from 4480
    // on, that byte picks a LandPalette entry, and To565 packs it into 16 bits. Texture 271, for
    // example, reads byte 4751.
    EXPECT_EQ(RasterValue(c4u, 9, 0, 0), To565(LandPalette[til[4480 + U16(SmpCell(0, 0), 4)]]));
    const uint16_t corner = U16(SmpCell(2879, 2879), 4);
    EXPECT_TRUE(corner == 2 || corner == 3)
        << "deep sea in the south-east corner, not texture " << corner;
    int red = 0;  // the mark: texture 271 is pure red in the sample's .til
    // 0xF800 is red 31 with green and blue 0 in 5-6-5 bits. The window need only enclose the mark,
    // and a cell may be sampled more than once, so the count is a lower bound.
    for (int i = 0; i < 70; ++i)
        for (int j = 1880; j < 1960; ++j) red += RasterValue(c1u, 34, i, j) == 0xF800;
    EXPECT_GE(red, SmpMark.count) << "every marked cell is sampled at least once";
}

TEST_F(ConvertedSample, Step8WritesNumberedAndChainedRecordsOfTwoSizes) {
    const std::vector<uint8_t> ins = ReadBytes(At(kTheatre + "iraq.ins"));
    int records = 0, lines = 0;
    size_t at = 0;
    // Each record is a 4-byte length and then that many bytes, so the step is 86 or 114 bytes; a
    // length of 0 ends the list.
    for (uint32_t s; (s = U32(ins, at)) != 0; at += 4 + s) {
        ASSERT_TRUE(s == 82 || s == 110) << s;
        ++records;
        lines += s == 110;
        // The number at byte 8 of the record goes up by two: 2, 4, 6 and so on. `records` is
        // already counted up here, so the first record gives 2.
        EXPECT_EQ(U32(ins, at + 4 + 8), 2u * records);
    }
    // The loop stops on the closing zero length, which must be the last four bytes of the file.
    EXPECT_EQ(at + 4, ins.size());
    EXPECT_GT(records, 1000);
    EXPECT_GT(lines, 10);
    EXPECT_NE(convert_->out.find("Step 8 number of records: " + std::to_string(records)),
              std::string::npos);
}

TEST_F(ConvertedSample, Step9WritesTheCataloguesRoadCellsShiftedByTheOffsets) {
    const std::vector<uint8_t> rdu = ReadBytes(At(kTheatre + "iraq.rdu"));
    ASSERT_EQ(rdu.size(), 17099552u);
    // Builds the expected roads in memory from seed 1, which has to be the seed SetUpTestSuite
    // writes the sample with.
    const auto entries = sample::RoadEntries(sample::BuildRoads(sample::Land(1)));
    int roads = 0, mismatches = 0;
    // Checks every third row, 972 in all, with all 2914 columns.
    for (int r = 0; r < 2914; r += 3) {
        for (int c = 0; c < 2914; ++c) {
            // Shifts the new theatre's place to the catalogue's, where 64 entries of 86 x 86
            // values make a row. New (0, 0) is (435, 1653): entry 5 * 64 + 19 = 339, value (5,
            // 19), byte offset (5 * 86 + 19) * 2 = 898.
            const int u = r + 435, v = c + 1653;
            const uint16_t want =
                U16(entries[(u / 86) * 64 + v / 86], ((u % 86) * 86 + v % 86) * 2);
            const uint16_t got = RasterValue(rdu, 34, r, c);
            // Counts the road values too, because two empty rasters would also agree everywhere.
            roads += got != 0;
            mismatches += got != want;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(roads, 3000);
}

TEST_F(ConvertedSample, TheSwapperActivatesTheNewTheatre) {
    // The three data files are placed by hand, as a player would.
    for (const char* name : {"fence.dat", "ncapelab.dat", "sdefmape.bmp"})
        fs::copy_file(At(std::string("iraq-data/") + name), At(kTheatre + name),
                      fs::copy_options::overwrite_existing);
    const auto swap = RunProgram("quintrel", {"--prefix", At("prefix"), "iraq"});
    ASSERT_EQ(swap.status, 0) << swap.err;
    EXPECT_EQ(ReadBytes(At(kF18 + "data/sdefmape.bmp")), ReadBytes(At("iraq-data/sdefmape.bmp")));
    const std::vector<uint8_t> dll = ReadBytes(At(kF18 + "wrapper.dll"));
    // Built from a range, the string keeps zero bytes, so the search covers the whole file.
    const std::string text(dll.begin(), dll.end());
    const size_t key = text.find("Briefing Summary Text%0\r\n");
    ASSERT_NE(key, std::string::npos);
    // The key text has 25 bytes; filled up to a multiple of four that is 28, and 4 more bytes come
    // before the next text, so "Kuwait" starts 32 bytes after the key.
    EXPECT_EQ(text.substr(key + 28 + 4, 6), "Kuwait");
}

TEST_F(ConvertedSample, ThePreviewDrawsEveryPicture) {
    const TempDir pictures("pictures");
    const auto draw = RunProgram(
        "theatre-preview", {"--prefix", At("prefix"), "--size", "256", "--out", pictures.Path()});
    EXPECT_EQ(draw.status, 0) << draw.err;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(pictures.Path())) {
        const std::vector<uint8_t> png = ReadAt(entry.path().string(), 0, 8);
        // The eight bytes every PNG file starts with; a shorter file gives a shorter vector and
        // fails too.
        EXPECT_EQ(png, (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}))
            << entry.path();
        ++count;
    }
    EXPECT_EQ(count, 8);
}

TEST(Sample, SameSeedSameBytesOtherSeedOtherLand) {
    TempDir a, b;
    WriteSampleTo(a, 7);
    WriteSampleTo(b, 7);
    const std::vector<std::string> tree = Tree(a.Path());
    // Comparing the names first catches files that only the second folder has, which the loop over
    // `tree` would miss.
    EXPECT_EQ(Tree(b.Path()), tree);
    EXPECT_GT(tree.size(), 80u);
    for (const std::string& name : tree) {
        // Folders have no bytes to compare, and the drive link is checked by its target below.
        if (name.back() == '/' || fs::is_symlink(a / name)) continue;
        EXPECT_TRUE(SameBytes(a / name, b / name)) << name;
    }
    EXPECT_EQ(fs::read_symlink(a / "prefix/dosdevices/c:"), "../drive_c");

    // Another seed, another land: heights, objects and roads all move.
    const sample::Land seven(7), eight(8);
    int differ = 0;
    // 12 x 12 points spread over the land, 144 in all, of which more than 100 must differ; a few
    // equal heights are allowed.
    for (int r = 0; r < 5400; r += 450)
        for (int c = 0; c < 5400; c += 450) differ += seven.Height(r, c) != eight.Height(r, c);
    EXPECT_GT(differ, 100);
    int records = 0;
    const auto roads7 = sample::BuildRoads(seven), roads8 = sample::BuildRoads(eight);
    // The file on disk must be exactly what the builder gives in memory for the same seed.
    EXPECT_EQ(ReadBytes(a / (kF15 + "iraq.ins")), sample::InsBytes(seven, roads7, &records));
    EXPECT_NE(sample::InsBytes(eight, roads8, &records), sample::InsBytes(seven, roads7, &records));
    EXPECT_NE(roads7.cells, roads8.cells);

    for (size_t i = 0; i < std::size(ObjectFileNames); ++i)
        EXPECT_TRUE(fs::is_regular_file(a / (kF15 + "objects/" + ObjectFileNames[i])))
            << ObjectFileNames[i];
    // The position must equal the length of the two header lines and the blank one, so the arch
    // line follows them directly.
    EXPECT_EQ(
        testsupport::ReadText(a / "prefix/system.reg").find("#arch=win32"),
        std::string("WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n")
            .size());
    EXPECT_EQ(ReadBytes(a / (kF18 + "ncape/landpal.pcx")), sample::LandPalPcx(7));
    for (const std::string& name : {kF18 + "ncape/skypal.pcx", kF15 + "objects/roof.pcx"}) {
        const std::vector<uint8_t> pcx = ReadBytes(a / name);
        // A 128-byte header and, at the end, the 0x0C marker with 768 palette bytes; the image
        // data must fill all that lies between.
        ASSERT_GT(pcx.size(), 128u + 769u);
        EXPECT_EQ(PcxImageEnd(pcx), pcx.size() - 769) << name;
        EXPECT_EQ(pcx[pcx.size() - 769], 0x0C) << name;
    }

    // The map bitmaps are BMPs whose sizes agree with their headers.
    for (const std::string& bmp :
         {kF18 + "data/sdefmape.bmp", std::string("iraq-data/sdefmape.bmp")}) {
        const std::vector<uint8_t> bytes = ReadBytes(a / bmp);
        ASSERT_GT(bytes.size(), 54u);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(U32(bytes, 2), bytes.size());
        EXPECT_EQ(U16(bytes, 28), 24);
        // Start of the pixels plus height times row length, each row of 3 bytes a pixel rounded up
        // to a multiple of four: a width of 33 gives 99 bytes, stored as 100.
        EXPECT_EQ(U32(bytes, 10) + ((U32(bytes, 18) * 3 + 3) & ~3u) * U32(bytes, 22), bytes.size());
    }
}

TEST(Sample, LandPalIsA256ColourPcxWithItsPaletteAtByte11543) {
    for (uint64_t seed : {0ull, 1ull, 5ull, 123456789ull}) {
        const std::vector<uint8_t> pcx = sample::LandPalPcx(seed);
        // 11,542 bytes of header and image, the marker, and 768 bytes of palette.
        ASSERT_EQ(pcx.size(), 12311u);
        EXPECT_EQ(pcx[0], 0x0A);  // maker
        EXPECT_EQ(pcx[2], 1);     // run-length encoded
        EXPECT_EQ(pcx[3], 8);     // bits per pixel
        EXPECT_EQ(pcx[65], 1);    // planes
        EXPECT_EQ(PcxImageEnd(pcx), 11542u)
            << "image data of 11,414 bytes after the 128-byte header";
        EXPECT_EQ(pcx[11542], 0x0C) << "the marker before the palette block at 11543";
    }
    // An odd width is padded to an even line; values from 0xC0 up need a count byte.
    std::vector<uint8_t> pixels(33 * 3);
    // Every seventh value is 0xC5, which would read as a count byte if written bare; the others
    // stay below 0xC0.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i % 7 == 0 ? 0xC5 : i);
    const std::vector<uint8_t> odd = sample::EncodePcx(33, 3, pixels, std::vector<uint8_t>(768, 9));
    EXPECT_EQ(U16(odd, 66), 34);
    EXPECT_EQ(PcxImageEnd(odd), odd.size() - 769);
    EXPECT_EQ(odd[odd.size() - 769], 0x0C);
}

TEST(Sample, RefusesToOverwriteAFolderItDidNotWrite) {
    TempDir dir;
    // The stream below is a temporary, closed at the end of its statement, so the text is on disk
    // before the program starts.
    fs::create_directories(dir / "prefix");
    { std::ofstream(dir / "prefix/system.reg") << "WINE REGISTRY Version 2\n"; }
    const auto run = RunProgram("theatre-sample", {dir / "prefix"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not empty and was not written by theatre-sample"), std::string::npos)
        << run.err;
    // Refusing is not enough: the file that was there must keep its content.
    EXPECT_EQ(testsupport::ReadText(dir / "prefix/system.reg"), "WINE REGISTRY Version 2\n");
}
