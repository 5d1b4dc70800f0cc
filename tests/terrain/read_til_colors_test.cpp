#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/install/RegistryInfo.h"
#include "converter/terrain/TerrainSteps.h"
#include "converter/terrain/TilColors.h"
#include "tests/support/recording_dialog.h"
#include "tests/support/scratch.h"
#include "tests/terrain/terrain_files.h"

using testsupport::Scratch;

namespace {

constexpr int kStep = 6;
constexpr int kBar = BarId(kStep);

struct Step6 : ::testing::Test {
    void SetUp() override {
        ResetNewWorldPath();
        ResetTilColors();
        s.MakeDirs("iraq");
        std::snprintf(NewWorldPath, platform::kPathSize, "%s", s.Win("iraq\\").c_str());
    }
    int32_t Run() { return ReadTilColors(MakeStepContext(dialog, kStep), NewWorldPath, "iraq"); }
    Scratch s;
    terraintest::ActingDialog dialog;
};

TEST_F(Step6, TakesEveryEntryFromBytes4480To5599) {
    // Every byte value occurs among the entries; bytes around them differ.
    std::vector<uint8_t> til(6000);
    // The i / 256 term makes blocks 256 bytes apart differ, so a read from a wrong offset shows:
    // til[4480] is 145, while til[4736] is 146.
    for (size_t i = 0; i < til.size(); ++i) til[i] = static_cast<uint8_t>(i * 7 + i / 256);
    s.Write("iraq\\iraq.til", til);
    // The second pass runs over a table that is already filled, and the bar must start again from
    // 0.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(Run(), 0);
        for (int t = 0; t < 1120; ++t) ASSERT_EQ(TilColors[t], til[4480 + t]) << "entry " << t;
    }
    EXPECT_EQ(TilColors[0], til[4480]);
    EXPECT_EQ(TilColors[1119], til[5599]);
    EXPECT_EQ(s.Read("iraq\\iraq.til"), til);
    EXPECT_EQ(dialog.Lines(), (std::vector<std::string>{
                                  "Step 6: Reading colors from TIL file", "Step 6 complete",
                                  "Step 6: Reading colors from TIL file", "Step 6 complete"}));
    std::vector<int> positions;
    for (const auto& e : dialog.BarEvents(kBar))
        if (e.kind == testsupport::RecordingDialog::Kind::Pos) positions.push_back(e.a);
    EXPECT_EQ(positions, (std::vector<int>{0, 20, 40, 0, 20, 40}));
    EXPECT_EQ(dialog.Bar(kBar).high, 40);
}

TEST_F(Step6, AMissingTilFailsAndLeavesTheTable) {
    // The 77 is a marker: a failed run that cleared or partly filled the table would overwrite it.
    TilColors[5] = 77;
    EXPECT_EQ(Run(), kTilCannotOpen);
    EXPECT_EQ(TilColors[5], 77);
    EXPECT_EQ(dialog.Lines(), (std::vector<std::string>{"Step 6: Reading colors from TIL file"}));
    EXPECT_EQ(dialog.Bar(kBar).pos, 0);
}

// A table cut short fails the step with the file's size, the table left as
// it was; one that just holds the table is read.
TEST_F(Step6, AShortTilFailsAndLeavesTheTable) {
    // This is 5599 bytes, one short: entry 1119 would lie at byte 5599, just past the end.
    s.Write("iraq\\iraq.til", std::vector<uint8_t>(4480 + 1119, 9));
    TilColors[500] = 77;
    EXPECT_EQ(Run(), kTilTooShort);
    EXPECT_EQ(TilColors[500], 77);
    EXPECT_EQ(dialog.Lines(),
              (std::vector<std::string>{"Step 6: Reading colors from TIL file",
                                        "  " + s.Win("iraq\\iraq.til") +
                                            " holds 5599 bytes; its colour table needs 5600"}));
    s.Write("iraq\\iraq.til", std::vector<uint8_t>(4480 + 1120, 9));
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(TilColors[1119], 9);
}

// A table that cannot be read, as on a damaged disk, fails as a short one
// does, with the reason; the table is left as it was.
TEST_F(Step6, AnUnreadableTilFailsAndLeavesTheTable) {
    if (!terraintest::kReadsCanFail) GTEST_SKIP() << "no read fails on demand under Windows";
    s.Write("iraq\\iraq.til", std::vector<uint8_t>(6000, 9));
    TilColors[500] = 77;
    terraintest::ReadBreaker failing;
    // The bar's middle comes once the file is open, before it is read.
    dialog.When(
        [](const auto& e) {
            return e.kind == testsupport::RecordingDialog::Kind::Pos && e.a == 20;
        },
        [&] { failing.Break(s.Local("iraq\\iraq.til")); });
    EXPECT_EQ(Run(), kTilTooShort);
    ASSERT_TRUE(failing.Broken());
    failing.Mend();
    EXPECT_EQ(TilColors[500], 77);
    const std::vector<std::string> lines = dialog.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("  Read failed: " + s.Win("iraq\\iraq.til") + ": ", 0), 0u)
        << lines[1];
    EXPECT_LT(dialog.Bar(kBar).pos, 40);
}

}  // namespace
