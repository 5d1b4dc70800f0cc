#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "converter/files/LandPalette.h"
#include "converter/install/RegistryInfo.h"
#include "converter/terrain/TerrainSteps.h"
#include "converter/terrain/TilColors.h"
#include "tests/support/recording_dialog.h"
#include "tests/support/scratch.h"
#include "tests/support/written_note.h"
#include "tests/terrain/terrain_files.h"

using terraintest::Cell;
using terraintest::CellFile;
using testsupport::RecordingDialog;
using testsupport::Scratch;

namespace {

constexpr int kSide = 2880;
constexpr int kStep = 7;
constexpr int kBar = BarId(kStep);
const char* const kSmp = "iraq\\iraq.smp";

struct RasterFile {
    const char* name;
    int data;    // D
    int blocks;  // K
    bool height;
    int64_t size;
};
const RasterFile kRasters[] = {
    {"iraq\\iraq.c4u", 728, 9, false, 1198152},
    {"iraq\\iraq.h4u", 728, 9, true, 1198152},
    {"iraq\\iraq.c2u", 1456, 17, false, 4274888},
    {"iraq\\iraq.c1u", 2914, 34, false, 17099552},
};

// Where raster value (i, j) lies in a file of K blocks per side.
int64_t RasterOffset(int blocks, int i, int j) {
    return ((i / 86) * blocks + (j / 86)) * 14792LL + ((i % 86) * 86 + (j % 86)) * 2;
}
uint16_t ValueAt(const std::vector<uint8_t>& file, int blocks, int i, int j) {
    const int64_t at = RasterOffset(blocks, i, j);
    return static_cast<uint16_t>(file[at] | file[at + 1] << 8);
}

// Every cell tells where it is: texture c mod 1024 (colour index c mod 256)
// and height 22 r + c div 256.
uint16_t TextureOf(int, int c) { return static_cast<uint16_t>(c & 1023); }
uint16_t HeightOf(int r, int c) { return static_cast<uint16_t>(r * 22 + (c >> 8)); }
uint16_t ColorOf(int c) { return static_cast<uint16_t>((c & 255) * 0x0101 + 1); }

struct Step7 : ::testing::Test {
    void SetUp() override {
        ResetNewWorldPath();
        ResetTilColors();
        ResetLandPalette565();
        s.MakeDirs("iraq");
        std::snprintf(NewWorldPath, platform::kPathSize, "%s", s.Win("iraq\\").c_str());
        for (int t = 0; t < kTextureCount; ++t) TilColors[t] = static_cast<uint8_t>(t & 255);
        for (int i = 0; i < 256; ++i) LandPalette565[i] = static_cast<uint16_t>(i * 0x0101 + 1);
    }

    // A full .smp whose every cell is written, in file order.
    void WriteSmp() {
        FILE* f = std::fopen(s.Local(kSmp).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> header(100, 0xEE);  // not read
        std::fwrite(header.data(), 1, header.size(), f);
        std::vector<uint8_t> strip(69120);
        for (int j = 0; j < kSide / 3; ++j) {
            for (int t = 0; t < kSide / 3; ++t)
                for (int q = 0; q < 3; ++q)
                    for (int k = 0; k < 3; ++k) {
                        const int r = 3 * j + q, c = 3 * t + k;
                        uint8_t* cell = strip.data() + t * 72 + q * 24 + k * 8;
                        const uint16_t v[4] = {0xFFFF, HeightOf(r, c), TextureOf(r, c), 0xFFFF};
                        for (int n = 0; n < 4; ++n) {
                            cell[2 * n] = uint8_t(v[n]);
                            cell[2 * n + 1] = uint8_t(v[n] >> 8);
                        }
                    }
            std::fwrite(strip.data(), 1, strip.size(), f);
        }
        std::fclose(f);
    }

    int32_t Run() { return BuildCxuFiles(MakeStepContext(dialog, kStep), NewWorldPath, "iraq"); }

    Scratch s;
    terraintest::ActingDialog dialog;
};

// Every value, on one core and on many (the strips shared among workers),
// each run over the files the one before left, and the first over a longer
// old .c1u.
TEST_F(Step7, SamplesEveryRasterValueFromItsCell) {
    WriteSmp();
    s.Resize(kRasters[3].name, kRasters[3].size + 5000);
#if defined(_WIN32)
    for (int cores : {0}) {
#else
    for (int cores : {1, 3, 0}) {
        testsupport::PinnedCores pinned(cores);
#endif
        SCOPED_TRACE(std::to_string(cores) + " cores");
        dialog.events.clear();
        ASSERT_EQ(Run(), 0);
        for (const RasterFile& raster : kRasters) {
            SCOPED_TRACE(raster.name);
            ASSERT_EQ(s.Size(raster.name), raster.size);
            // What the workers summed as they wrote is the file, whole.
            EXPECT_TRUE(testsupport::NotedAsWritten(s.Win(raster.name)));
            const std::vector<uint8_t> file = s.Read(raster.name);
            const int g = 86 * raster.blocks;
            for (int i = 0; i < g; ++i) {
                for (int j = 0; j < g; ++j) {
                    uint16_t want = 0;
                    if (i < raster.data && j < raster.data) {
                        const int r = i * 2879 / (raster.data - 1),
                                  c = j * 2879 / (raster.data - 1);
                        want = raster.height ? HeightOf(r, c) : ColorOf(c);
                    }
                    ASSERT_EQ(ValueAt(file, raster.blocks, i, j), want)
                        << "value " << i << "," << j;
                }
            }
        }
    }

    // The named samples: raster row or column -> cell row or column.
    struct Sample {
        int raster;
        int n;
        int cell;
    };
    const Sample samples[] = {{1, 0, 0}, {1, 1, 3}, {1, 2, 7},       {1, 727, 2879},
                              {2, 1, 1}, {2, 2, 3}, {2, 1455, 2879}, {3, 0, 0},
                              {3, 1, 0}, {3, 2, 1}, {3, 2913, 2879}};
    const std::vector<uint8_t> h4u = s.Read(kRasters[1].name);
    for (const Sample& x : samples) {
        const RasterFile& raster = kRasters[x.raster];
        const std::vector<uint8_t> file = x.raster == 1 ? h4u : s.Read(raster.name);
        if (raster.height) {
            EXPECT_EQ(ValueAt(file, raster.blocks, x.n, 0), HeightOf(x.cell, 0))
                << raster.name << " row " << x.n;
        } else {
            // Rows and columns follow the same rule; the colour shows the column.
            EXPECT_EQ(ValueAt(file, raster.blocks, 0, x.n), ColorOf(x.cell))
                << raster.name << " column " << x.n;
        }
    }
    // (0, 86) and (86, 0) of the .c4u lie at bytes 14,792 and 133,128.
    const std::vector<uint8_t> c4u = s.Read(kRasters[0].name);
    EXPECT_EQ(c4u[14792] | c4u[14793] << 8, ColorOf(86 * 2879 / 727));
    EXPECT_EQ(h4u[133128] | h4u[133129] << 8, HeightOf(86 * 2879 / 727, 0));

    EXPECT_EQ(dialog.Lines(),
              (std::vector<std::string>{"Step 7: Building CxU Files and sdefmape.bmp",
                                        "  - Reading smp data", "  - Creating .c4u and .h4u files",
                                        "  - Creating .c2u file", "  - Creating .c1u file",
                                        "Step 7 complete."}));
    const auto events = dialog.BarEvents(kBar);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const auto& e) { return e.kind == RecordingDialog::Kind::StepIt; }),
              1626);
    EXPECT_EQ(events.front().kind, RecordingDialog::Kind::Range);
    EXPECT_EQ(events.front().b, 1876);
    EXPECT_EQ(dialog.Bar(kBar).pos, 1876);
    EXPECT_EQ(dialog.Bar(kBar).step, 1);
}

// With the real palette: palette index 248 is pure red, index 0 is black
// and so is the border.
TEST_F(Step7, ColoursComeThroughTilColorsAndLandPalette565) {
    for (int i = 0; i < 256; ++i) LandPalette565[i] = To565(LandPalette[i]);
    s.Resize(kSmp, terraintest::kSmpBytes);
    {
        CellFile smp(s.Local(kSmp), "r+b");
        smp.Put(terraintest::SmpOffset(0, 0), {0, 7, 1000, 0});       // TilColors 1000 & 255 = 232
        smp.Put(terraintest::SmpOffset(2879, 2879), {0, 9, 248, 0});  // index 248
    }
    TilColors[0] = 0;
    ASSERT_EQ(Run(), 0);
    for (const RasterFile& raster : kRasters) {
        const std::vector<uint8_t> file = s.Read(raster.name);
        const int last = raster.data - 1;
        EXPECT_EQ(ValueAt(file, raster.blocks, 0, 0), raster.height ? 7 : To565(LandPalette[232]))
            << raster.name;
        EXPECT_EQ(ValueAt(file, raster.blocks, last, last), raster.height ? 9 : 0xF800)
            << raster.name;
        EXPECT_EQ(ValueAt(file, raster.blocks, 2, 2), 0) << raster.name;
    }
}

// A ".smp" that ends before its last cell, one cut while the step reads it,
// and one whose reads fail as a damaged disk's do (Linux build), fail the
// step with its own code and say why: no raster is made of cells the file
// did not give, and each is left empty.
TEST_F(Step7, AShortOrUnreadableSmpFailsTheStep) {
    const int64_t cut = 100 + 500 * 69120LL + 5;
    struct Case {
        const char* label;
        int64_t size;   // the .smp's size as the step opens it
        int64_t cutTo;  // cut to this as the reading starts; -1: not cut
        bool failing;   // its reads fail as the reading starts
        int64_t holds;  // the size the line gives
    } cases[] = {
        {"oneCell", 108, -1, false, 108},
        {"oneByteShort", terraintest::kSmpBytes - 1, -1, false, terraintest::kSmpBytes - 1},
        {"cutWhileRead", terraintest::kSmpBytes, cut, false, cut},
        {"unreadable", terraintest::kSmpBytes, -1, true, 0},
    };
    for (const Case& c : cases) {
        if (c.failing && !terraintest::kReadsCanFail) continue;
        SCOPED_TRACE(c.label);
        dialog.events.clear();
        s.Resize(kSmp, c.size);
        for (const RasterFile& raster : kRasters) s.Resize(raster.name, raster.size);
        terraintest::ReadBreaker failing;
        dialog.AtLine("  - Reading smp data", [&] {
            if (c.cutTo >= 0) s.Resize(kSmp, c.cutTo);
            if (c.failing) failing.Break(s.Local(kSmp));
        });
        EXPECT_EQ(Run(), kCxuSmpReadFailed);
        if (c.failing) {
            ASSERT_TRUE(failing.Broken());
        }
        failing.Mend();
        for (const RasterFile& raster : kRasters) {
            EXPECT_EQ(s.Size(raster.name), 0) << raster.name;
            EXPECT_TRUE(testsupport::NoNote(s.Win(raster.name))) << raster.name;
        }
        const std::vector<std::string> lines = dialog.Lines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[1], "  - Reading smp data");
        if (c.failing)
            EXPECT_EQ(lines[2].rfind("  Read failed: " + s.Win(kSmp) + ": ", 0), 0u) << lines[2];
        else
            EXPECT_EQ(lines[2], "  " + s.Win(kSmp) + " holds " + std::to_string(c.holds) +
                                    " bytes; its cells need 66355300");
        EXPECT_LT(dialog.Bar(kBar).pos, 1876);
    }
}

struct Failure {
    const char* label;
    int blocked;  // index of the raster that cannot be created, -1: none
    bool smp;
    int32_t code;
};

class Step7Fails : public Step7, public ::testing::WithParamInterface<Failure> {};

// A directory in a raster's place stops it being created.
TEST_P(Step7Fails, StopsAtTheFirstFileItCannotOpenLeavingEarlierOnesEmpty) {
    const Failure& f = GetParam();
    if (f.smp) s.Write(kSmp, std::vector<uint8_t>(100, 0));
    // Open order: .c4u, .c2u, .c1u, .h4u.
    const int order[] = {0, 2, 3, 1};
    if (f.blocked >= 0) s.MakeDirs(kRasters[order[f.blocked]].name);
    EXPECT_EQ(Run(), f.code);
    for (int o = 0; o < 4; ++o) {
        if (o == f.blocked) continue;
        const int64_t want = f.smp && (f.blocked < 0 || o < f.blocked) ? 0 : -1;
        EXPECT_EQ(s.Size(kRasters[order[o]].name), want) << kRasters[order[o]].name;
    }
    std::vector<std::string> lines = {"Step 7: Building CxU Files and sdefmape.bmp"};
    // The raster that cannot be made is named with the system's reason.
    if (f.blocked >= 0)
        lines.push_back("  Cannot open for writing: " + s.Win(kRasters[order[f.blocked]].name) +
                        ": Is a directory");
    EXPECT_EQ(dialog.Lines(), lines);
    EXPECT_EQ(dialog.Bar(kBar).pos, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Step7Fails,
                         ::testing::Values(Failure{"noSmp", -1, false, kCxuSmpCannotOpen},
                                           Failure{"c4u", 0, true, kC4uCannotCreate},
                                           Failure{"c2u", 1, true, kC2uCannotCreate},
                                           Failure{"c1u", 2, true, kC1uCannotCreate},
                                           Failure{"h4u", 3, true, kH4uCannotCreate}),
                         [](const auto& info) { return std::string(info.param.label); });

// A texture with no TilColors entry is never looked up: the step fails.
TEST_F(Step7, ATextureOutsideTilColorsFailsTheStep) {
    s.Resize(kSmp, terraintest::kSmpBytes);
    {
        CellFile smp(s.Local(kSmp), "r+b");
        smp.Put(terraintest::SmpOffset(1500, 17), {0, 0, 1120, 0});
    }
    EXPECT_EQ(Run(), kCxuTextureTooLarge);
    EXPECT_EQ(dialog.Lines(),
              (std::vector<std::string>{"Step 7: Building CxU Files and sdefmape.bmp",
                                        "  - Reading smp data"}));
    // Cell 4,320,047 in file order: in the 52nd bar step of 83,520 cells.
    const auto events = dialog.BarEvents(kBar);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const auto& e) { return e.kind == RecordingDialog::Kind::StepIt; }),
              52);
    EXPECT_LT(dialog.Bar(kBar).pos, 1876);
}

#if !defined(_WIN32)
// A full disk in the first raster or in a later one fails the step.
TEST_F(Step7, AFullDiskFailsTheStep) {
    s.Resize(kSmp, terraintest::kSmpBytes);
    for (rlim_t limit : {rlim_t{100000}, rlim_t{2000000}}) {
        dialog.events.clear();
        const int descriptors = terraintest::OpenDescriptors();
        // An earlier run's notes on the rasters must not outlive this one.
        for (const RasterFile& raster : kRasters)
            installation::NoteWritten(s.Win(raster.name), {12, 34});
        int32_t status;
        {
            testsupport::WriteLimit full(limit);
            status = Run();
        }
        EXPECT_EQ(status, kCxuWriteFailed) << "limit " << limit;
        for (const RasterFile& raster : kRasters)
            EXPECT_TRUE(testsupport::NoNote(s.Win(raster.name))) << raster.name;
        EXPECT_EQ(terraintest::OpenDescriptors(), descriptors);
        const std::vector<std::string> lines = dialog.Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Step 7 complete."), 0);
    }
}
#endif

}  // namespace
