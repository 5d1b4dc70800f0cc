#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "converter/install/RegistryInfo.h"
#include "converter/terrain/SmpMark.h"
#include "converter/terrain/TerrainSteps.h"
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
constexpr int kStep = 3;
constexpr int kBar = BarId(kStep);
const char* const kTrn = "JF15\\iraq\\iraq.trn";
const char* const kSmp = "F18\\iraq\\iraq.smp";

// Textures whose flag bit is known: 151 and 1048 set it, the others do not.
struct TextureBit {
    uint16_t texture;
    uint16_t bit;
};
constexpr TextureBit kTextures[] = {{0, 0},   {150, 0},     {151, 0x10},
                                    {271, 0}, {1048, 0x10}, {1119, 0}};

struct Step3 : ::testing::Test {
    void SetUp() override {
        ResetRegistryInfo();
        ResetNewWorldPath();
        s.MakeDirs("JF15\\iraq");
        s.MakeDirs("F18\\iraq\\plugin");
        std::snprintf(RegistryInfo.F15WorldPath, platform::kPathSize, "%s",
                      s.Win("JF15\\iraq\\").c_str());
        std::snprintf(RegistryInfo.F15Name, platform::kPathSize, "iraq");
        std::snprintf(NewWorldPath, platform::kPathSize, "%s", s.Win("F18\\iraq\\").c_str());
    }

    // A full-size grid of N cells per side, all zero but for what a case sets.
    void MakeTrn(int32_t n, int64_t size = terraintest::kTrnFullBytes) {
        s.Resize(kTrn, size);
        s.Patch(kTrn, 0, terraintest::Le32(static_cast<uint32_t>(n)));
    }

    int32_t Run(int32_t row = 430, int32_t column = 1634) {
        return CreateNewSmpFile(MakeStepContext(dialog, kStep), NewWorldPath, "iraq", row, column);
    }

    Scratch s;
    terraintest::ActingDialog dialog;
};

// ---- a whole cut, checked against a plain model of the rules ----

struct Offsets {
    const char* label;
    int32_t row;
    int32_t column;
};

class Step3Cut : public Step3, public ::testing::WithParamInterface<Offsets> {};

// The new map's cells that a case sets, by new (r, c); all others are zero.
using Map = std::map<std::pair<int, int>, Cell>;

uint16_t ModelPeak(const Map& map, int r, int c) {
    auto height = [&](int rr, int cc) {
        auto it = map.find({rr, cc});
        return it == map.end() ? 0u : unsigned{it->second.height};
    };
    unsigned m = height(r, c);
    for (int rr = std::max(0, r - 2); rr <= std::min(kSide - 1, r + 2); ++rr)
        for (int cc = std::max(0, c - 2); cc <= std::min(kSide - 1, c + 2); ++cc)
            m = std::max(m, height(rr, cc));
    return static_cast<uint16_t>((height(r, c) + m) / 2);
}

TEST_P(Step3Cut, ReTilesEveryCellAndSetsPeakAndFlags) {
    const Offsets& o = GetParam();
    MakeTrn(5400);
    Map map;
    std::minstd_rand random(7);
    auto add = [&](int r, int c, Cell cell) { map[{r, c}] = cell; };
    auto randomCell = [&]() {
        const TextureBit& t = kTextures[random() % 6];
        return Cell{static_cast<uint16_t>(random()), static_cast<uint16_t>(random() % 1000),
                    t.texture, static_cast<uint16_t>(random())};
    };
    // Random patches at the corners, across window moves, and at the right edge.
    for (auto [r0, c0] : {std::pair{0, 0}, {5, 1200}, {2870, 2870}, {1437, 2872}, {2872, 0}})
        for (int r = r0; r < r0 + 10; ++r)
            for (int c = c0; c < c0 + 8; ++c) add(r, c, randomCell());
    // The named cases: 0 with 101 two rows away, 65534 beside 65535.
    add(100, 100, {0, 0, 0, 0});
    add(102, 100, {0, 101, 0, 0});
    add(200, 200, {0, 65534, 0, 0});
    add(200, 201, {0, 65535, 0, 0});
    add(300, 300, {0, 500, 0, 0});
    add(301, 301, {0, 500, 0, 0});
    add(500, 500, {0xFFFF, 9, 151, 0});
    add(500, 503, {0xFFFF, 9, 150, 0});

    {
        CellFile trn(s.Local(kTrn), "r+b");
        for (const auto& [at, cell] : map)
            trn.Put(terraintest::TrnOffset(at.first + o.row, at.second + o.column), cell);
        // Just outside the new map: high enough to show in a peak, and a texture
        // that would fail the step inside it.
        const Cell outside{0, 60000, 1120, 0};
        for (int i = -1; i <= kSide; i += kSide + 1) {
            for (int k : {0, 1, kSide - 1, kSide - 2}) {
                if (o.row + i >= 0)
                    trn.Put(terraintest::TrnOffset(o.row + i, o.column + k), outside);
                if (o.column + i >= 0)
                    trn.Put(terraintest::TrnOffset(o.row + k, o.column + i), outside);
            }
        }
    }

    ASSERT_EQ(Run(o.row, o.column), 0);
    ASSERT_EQ(s.Size(kSmp), terraintest::kSmpBytes);

    CellFile smp(s.Local(kSmp), "rb");
    std::set<std::pair<int, int>> checked;
    auto check = [&](int r, int c) {
        if (!checked.insert({r, c}).second) return;
        auto it = map.find({r, c});
        const Cell in = it == map.end() ? Cell{} : it->second;
        uint16_t bit = 0;
        for (const TextureBit& t : kTextures)
            if (t.texture == in.texture) bit = t.bit;
        const Cell want{static_cast<uint16_t>(bit | (in.flags & 0xF)), in.height, in.texture,
                        ModelPeak(map, r, c)};
        ASSERT_EQ(smp.Get(terraintest::SmpOffset(r, c)), want) << "new cell " << r << "," << c;
    };
    // Every set cell and every cell within reach of one.
    for (const auto& entry : map)
        for (int r = entry.first.first - 2; r <= entry.first.first + 2; ++r)
            for (int c = entry.first.second - 2; c <= entry.first.second + 2; ++c)
                if (r >= 0 && r < kSide && c >= 0 && c < kSide) check(r, c);

    EXPECT_EQ(smp.Get(terraintest::SmpOffset(100, 100)).peak, 50);
    EXPECT_EQ(smp.Get(terraintest::SmpOffset(200, 200)).peak, 65534);
    EXPECT_EQ(smp.Get(terraintest::SmpOffset(300, 300)).peak, 500);
    EXPECT_EQ(smp.Get(terraintest::SmpOffset(500, 500)).flags, 0x001F);
    EXPECT_EQ(smp.Get(terraintest::SmpOffset(500, 503)).flags, 0x000F);
}

INSTANTIATE_TEST_SUITE_P(Offsets, Step3Cut,
                         ::testing::Values(Offsets{"iraq", 430, 1634}, Offsets{"origin", 0, 0},
                                           Offsets{"farCorner", 2520, 2520},
                                           Offsets{"rowMod2ColumnMod1", 2, 1}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- the usual offsets: header, first cell, mark, log and bar ----

TEST_F(Step3, WritesHeaderFirstCellMarkLogAndBar) {
    MakeTrn(5400);
    {
        CellFile trn(s.Local(kTrn), "r+b");
        // New cell (0, 0) is JF15 cell (430, 1634), tile (143, 544) at (1, 2).
        ASSERT_EQ(terraintest::TrnOffset(430, 1634), 18572012);
        trn.Put(18572012, {0xABC7, 1234, 151, 0});
        // The whole mark rectangle as one texture with every flag bit set.
        for (int r = 40; r < 58; ++r)
            for (int c = 1900; c < 1926; ++c)
                trn.Put(terraintest::TrnOffset(r + 430, c + 1634), {0xFFFF, 3, 151, 0});
    }
    ASSERT_EQ(Run(), 0);
    ASSERT_EQ(s.Size(kSmp), 66355300);

    CellFile smp(s.Local(kSmp), "rb");
    const std::vector<uint8_t> header = smp.GetBytes(0, 100);
    std::vector<uint8_t> want;
    for (uint32_t w : {0xBEEFCAFEu, 0u, 0x438ECE80u, 0x3E3249DBu, 2880u, 2880u, 960u, 960u, 40u,
                       100u, 0u, 0x80000000u})
        for (uint8_t b : terraintest::Le32(w)) want.push_back(b);
    want.resize(100, 0);
    EXPECT_EQ(header, want);
    EXPECT_EQ(smp.Get(100), (Cell{0x0017, 1234, 151, 1234}));

    std::set<std::pair<int, int>> marked;
    for (const SmpMarkEntry& e : SmpMark.entries) marked.insert({e.row, e.column});
    for (int r = 0; r < 18; ++r) {
        for (int c = 0; c < 26; ++c) {
            const Cell got = smp.Get(terraintest::SmpOffset(40 + r, 1900 + c));
            const Cell want = marked.count({r, c}) ? Cell{0, 3, 271, 3} : Cell{0x001F, 3, 151, 3};
            ASSERT_EQ(got, want) << "mark offset " << r << "," << c;
        }
    }

    EXPECT_EQ(dialog.Lines(),
              (std::vector<std::string>{"Step 3: Creating New Iraq.SMP file", "Step 3 complete"}));
    const auto events = dialog.BarEvents(kBar);
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front().kind, RecordingDialog::Kind::Range);
    EXPECT_EQ(events.front().b, 40);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const auto& e) { return e.kind == RecordingDialog::Kind::StepIt; }),
              33);
    EXPECT_EQ(events.back().kind, RecordingDialog::Kind::Pos);
    EXPECT_EQ(dialog.Bar(kBar).pos, 40);
    EXPECT_EQ(dialog.Bar(kBar).step, 1);
}

// The letters sit in their boxes with strokes at least two cells thick.
TEST(SmpMark, DrawsThreeLettersInTheirBoxes) {
    struct Box {
        int column, row;
    };
    const Box boxes[] = {{0, 0}, {8, 4}, {18, 8}};
    std::set<std::pair<int, int>> cells;
    int perBox[3] = {};
    for (const SmpMarkEntry& e : SmpMark.entries) {
        EXPECT_EQ(e.texture, 271);
        EXPECT_TRUE(cells.insert({e.row, e.column}).second)
            << "duplicate " << int(e.row) << "," << int(e.column);
        int inBoxes = 0;
        for (int b = 0; b < 3; ++b)
            if (e.column >= boxes[b].column && e.column < boxes[b].column + 8 &&
                e.row >= boxes[b].row && e.row < boxes[b].row + 10) {
                ++inBoxes;
                ++perBox[b];
            }
        EXPECT_EQ(inBoxes, 1) << int(e.row) << "," << int(e.column);
    }
    EXPECT_EQ(SmpMark.count, static_cast<int32_t>(SmpMark.entries.size()));
    for (int n : perBox) EXPECT_GE(n, 20);
    // Two cells thick: no marked cell stands alone along its row or its column.
    for (auto [r, c] : cells) {
        EXPECT_TRUE(cells.count({r, c - 1}) || cells.count({r, c + 1}))
            << "thin at " << r << "," << c;
        EXPECT_TRUE(cells.count({r - 1, c}) || cells.count({r + 1, c}))
            << "thin at " << r << "," << c;
    }
    EXPECT_EQ(SmpMark.top, 40);
    EXPECT_EQ(SmpMark.left, 1900);
}

// ---- failures ----

struct Failure {
    const char* label;
    int32_t n;            // 0: no .trn at all
    bool newDirectory;    // NewWorldPath exists
    int textureRow;       // new row of a texture 1120, or -1
    int32_t row, column;  // offsets
    int32_t code;
    int64_t smpSize;  // -1: no .smp
};

class Step3Fails : public Step3, public ::testing::WithParamInterface<Failure> {};

TEST_P(Step3Fails, StopsWithItsCodeAndLeavesWhatWasWritten) {
    const Failure& f = GetParam();
    if (!f.newDirectory)
        std::snprintf(NewWorldPath, platform::kPathSize, "%s", s.Win("missing\\").c_str());
    if (f.n != 0) {
        MakeTrn(f.n, f.textureRow >= 0 ? terraintest::kTrnFullBytes : 4);
        if (f.textureRow >= 0) {
            CellFile trn(s.Local(kTrn), "r+b");
            trn.Put(terraintest::TrnOffset(f.textureRow + f.row, 2879 + f.column), {0, 0, 1120, 0});
        }
    }
#if !defined(_WIN32)
    const int descriptors = terraintest::OpenDescriptors();
#endif
    EXPECT_EQ(Run(f.row, f.column), f.code);
#if !defined(_WIN32)
    EXPECT_EQ(terraintest::OpenDescriptors(), descriptors) << "a file was left open";
#endif
    EXPECT_EQ(s.Size(kSmp), f.smpSize);
    std::vector<std::string> lines = {"Step 3: Creating New Iraq.SMP file"};
    // An output that cannot be made is named with the system's reason.
    if (f.code == kSmpCannotCreate)
        lines.push_back("  Cannot open for writing: " + s.Win("missing\\iraq.smp") +
                        ": No such file or directory");
    EXPECT_EQ(dialog.Lines(), lines);
    EXPECT_LT(dialog.Bar(kBar).pos, 40);
}

constexpr int64_t kStrip = 69120;
INSTANTIATE_TEST_SUITE_P(
    Cases, Step3Fails,
    ::testing::Values(
        Failure{"noNewDirectory", 5400, false, -1, 430, 1634, kSmpCannotCreate, -1},
        Failure{"noTrn", 0, true, -1, 430, 1634, kTrnCannotOpen, 0},
        Failure{"rowTestedFirst", 3309, true, -1, 430, 1634, kRowOffsetOutside, 100},
        Failure{"columnOffset", 4513, true, -1, 430, 1634, kColumnOffsetOutside, 100},
        Failure{"negativeRow", 5400, true, -1, -1, 1634, kRowOffsetOutside, 100},
        Failure{"negativeColumn", 5400, true, -1, 430, -1, kColumnOffsetOutside, 100},
        Failure{"largestOffsetsFit", 3310, true, 0, 430, 430, kSmpTextureTooLarge, 100},
        Failure{"textureInFirstRow", 5400, true, 0, 430, 1634, kSmpTextureTooLarge, 100},
        Failure{"textureInRow1000", 5400, true, 1000, 430, 1634, kSmpTextureTooLarge,
                100 + 332 * kStrip},
        Failure{"textureInLastRow", 5400, true, 2879, 430, 1634, kSmpTextureTooLarge,
                100 + 957 * kStrip}),
    [](const auto& info) { return std::string(info.param.label); });

// A grid that ends before N or before the last cell of the cut fails with
// its own code and says why; the ".smp" holds the header only, as for an
// offset outside the grid.
TEST_F(Step3, AShortGridFailsWithItsSizeInTheLog) {
    const int64_t needed = terraintest::TrnOffset(430 + 2879, 1634 + 2879) + 8;
    struct Case {
        int64_t size;
        const char* detail;
    } cases[] = {
        {3, "holds 3 bytes, too few for its grid size"},
        {5000000, "holds 5000000 bytes; the cut of a grid of 5400 cells needs 143057108"},
        {100000000, "holds 100000000 bytes; the cut"},
        {needed - 1, "holds 143057107 bytes; the cut"},
    };
    ASSERT_EQ(needed, 143057108);
    for (const Case& c : cases) {
        dialog.events.clear();
        MakeTrn(5400, std::max<int64_t>(c.size, 4));
        if (c.size < 4) s.Resize(kTrn, c.size);
        EXPECT_EQ(Run(), kTrnTooShort) << c.size;
        EXPECT_EQ(s.Size(kSmp), 100) << c.size;
        const std::vector<std::string> lines = dialog.Lines();
        ASSERT_EQ(lines.size(), 2u) << c.size;
        EXPECT_EQ(lines[1].rfind("  " + s.Win(kTrn) + " " + c.detail, 0), 0u) << lines[1];
    }
    // One byte more and the last cell is there.
    MakeTrn(5400, needed);
    EXPECT_EQ(Run(), 0);
}

// A grid cut short while the step reads it, or one whose reads fail as a
// damaged disk's or CD's do (Linux build), fails as a short grid does and
// says why, before its size word is read or while the strips are: never
// "complete" with cells the file did not give. The ".smp" holds the header
// only.
TEST_F(Step3, AGridCutOrUnreadableWhileItIsReadFailsTheStep) {
    const int64_t cut = terraintest::TrnOffset(430 + 1500, 1634 + 100);
    struct Case {
        int stepIt;    // the bar's step at which the grid changes
        int64_t size;  // cut to this, or -1: its reads fail
        std::string detail;
    } cases[] = {
        // The first comes before the grid's size word is read, the third
        // before the first strip is.
        {1, 2, "holds 2 bytes, too few for its grid size"},
        {1, -1, ""},
        {3, cut,
         "holds " + std::to_string(cut) +
             " bytes; the cut of a grid of 5400 cells needs 143057108"},
        {3, -1, ""},
    };
    for (const Case& c : cases) {
        if (c.size < 0 && !terraintest::kReadsCanFail) continue;
#if defined(_WIN32)
        for (int cores : {0}) {
#else
        for (int cores : {1, 0}) {
            testsupport::PinnedCores pinned(cores);
#endif
            SCOPED_TRACE(std::to_string(c.stepIt) + " " + std::to_string(c.size) + ", " +
                         std::to_string(cores) + " cores");
            dialog.events.clear();
            MakeTrn(5400);
            terraintest::ReadBreaker failing;
            dialog.AtStepIt(c.stepIt, [&] {
                if (c.size >= 0)
                    s.Resize(kTrn, c.size);
                else
                    failing.Break(s.Local(kTrn));
            });
            EXPECT_EQ(Run(), kTrnTooShort);
            if (c.size < 0) {
                ASSERT_TRUE(failing.Broken());
            }
            failing.Mend();
            EXPECT_EQ(s.Size(kSmp), 100);
            EXPECT_TRUE(testsupport::NoNote(s.Win(kSmp)));
            const std::vector<std::string> lines = dialog.Lines();
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_EQ(lines[0], "Step 3: Creating New Iraq.SMP file");
            const std::string start =
                c.size >= 0 ? "  " + s.Win(kTrn) + " " : "  Read failed: " + s.Win(kTrn) + ": ";
            EXPECT_EQ(lines[1].rfind(start + c.detail, 0), 0u) << lines[1];
            EXPECT_GT(lines[1].size(), start.size()) << "the reason";
            EXPECT_LT(dialog.Bar(kBar).pos, 40);
        }
    }
}

// A ".smp" that is JF15's grid under another name (a link) is never opened
// for writing: the grid stays whole.
TEST_F(Step3, AnSmpThatIsTheTrnFailsBeforeItIsOpened) {
    MakeTrn(5400);
    terraintest::CellFile(s.Local(kTrn), "r+b")
        .Put(terraintest::TrnOffset(430, 1634), {1, 2, 3, 4});
    ASSERT_TRUE(terraintest::HardLink(s.Local(kTrn), s.Local(kSmp)));
    EXPECT_EQ(Run(), kSmpIsTheTrn);
    EXPECT_EQ(s.Size(kTrn), terraintest::kTrnFullBytes);
    EXPECT_EQ(terraintest::CellFile(s.Local(kTrn), "rb").Get(terraintest::TrnOffset(430, 1634)),
              (Cell{1, 2, 3, 4}));
    EXPECT_EQ(dialog.Lines(),
              (std::vector<std::string>{"Step 3: Creating New Iraq.SMP file",
                                        "  " + s.Win(kSmp) + " is the same file as " + s.Win(kTrn) +
                                            ", which this step reads"}));
}

TEST_F(Step3, APathTooLongForItsBufferIsAFileThatCannotBeCreated) {
    MakeTrn(5400, 4);
    std::snprintf(NewWorldPath, platform::kPathSize, "%s",
                  s.Win("F18\\iraq\\" + std::string(190, 'x') + "\\").substr(0, 195).c_str());
    EXPECT_EQ(Run(), kSmpCannotCreate);
}

#if !defined(_WIN32)
// However many cores share the strips, the file is the one a single pass
// writes, and it is written over an old, longer file in place.
TEST_F(Step3, WritesTheSameBytesOnOneCoreAndOnMany) {
    MakeTrn(5400);
    {
        // Random heights down both edges of the new map: every row's peak
        // then depends on the rows next to it, wherever the strips are cut.
        CellFile trn(s.Local(kTrn), "r+b");
        std::minstd_rand random(11);
        for (int r = 0; r < kSide; ++r)
            for (int c : {0, 1, 2, 3, 4, 5, kSide - 3, kSide - 2, kSide - 1}) {
                const TextureBit& t = kTextures[random() % 6];
                trn.Put(terraintest::TrnOffset(r + 430, c + 1634),
                        {static_cast<uint16_t>(random()), static_cast<uint16_t>(random() % 60000),
                         t.texture, 0});
            }
    }
    s.Resize(kSmp, terraintest::kSmpBytes + 5000);
    std::vector<uint8_t> first;
    for (int cores : {1, 2, 3, 0}) {
        {
            testsupport::PinnedCores pinned(cores);
            ASSERT_EQ(Run(), 0) << cores << " cores";
        }
        ASSERT_EQ(s.Size(kSmp), terraintest::kSmpBytes) << cores << " cores";
        // What the workers summed as they wrote is the file, whole.
        EXPECT_TRUE(testsupport::NotedAsWritten(s.Win(kSmp))) << cores << " cores";
        CellFile smp(s.Local(kSmp), "rb");
        std::vector<uint8_t> bytes = smp.GetBytes(0, terraintest::kSmpBytes);
        if (first.empty())
            first = std::move(bytes);
        else
            ASSERT_TRUE(bytes == first) << cores << " cores";
    }
}

// A full disk while the strips or the header go out fails the step.
TEST_F(Step3, AFullDiskFailsTheStep) {
    MakeTrn(5400);
    for (rlim_t limit : {rlim_t{50}, rlim_t{5000000}}) {
        dialog.events.clear();
        const int descriptors = terraintest::OpenDescriptors();
        // An earlier run's note on the file must not outlive this one.
        installation::NoteWritten(s.Win(kSmp), {12, 34});
        int32_t status;
        {
            testsupport::WriteLimit full(limit);
            status = Run();
        }
        EXPECT_EQ(status, kSmpWriteFailed) << "limit " << limit;
        EXPECT_TRUE(testsupport::NoNote(s.Win(kSmp))) << "limit " << limit;
        EXPECT_EQ(terraintest::OpenDescriptors(), descriptors);
        EXPECT_EQ(dialog.Lines(),
                  (std::vector<std::string>{
                      "Step 3: Creating New Iraq.SMP file",
                      "  Write failed: " + s.Win("F18\\iraq\\iraq.smp") + ": File too large"}))
            << "the reason, before the driver's error line";
    }
}
#endif

}  // namespace
